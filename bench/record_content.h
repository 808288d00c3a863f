#pragma once

#include "record_content.pb.h"

class Record;

// The same content as the record, in the protobuf form of the benchmarks.
kuvo_bench::RecordContent ToRecordContent(Record& record);
