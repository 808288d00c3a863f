/*
 * Converts a record into the benchmarks' protobuf message by walking its fields with a visitor.
 * ToRecordContent hands a ContentWriter to the record's visitFields. The writer appends each
 * integer, 64-bit value and text to the matching repeated list of one message. For each nested
 * record it adds a child message and walks it with a fresh writer, so record nesting becomes
 * message nesting. Field information is ignored, so only the values, their kinds and their order
 * carry over.
 */
#include "record_content.h"

#include "wire/record.h"

namespace {

class ContentWriter final : public FieldVisitor {
  public:
    explicit ContentWriter(kuvo_bench::RecordContent& out) : out_(out) {}

    void integer(const FieldInfo&, IntRef v) override { out_.add_integers(v.get()); }
    // An empty slot adds nothing, so an unset 64-bit field leaves no trace in the wide list.
    void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& v) override {
        if (v) out_.add_wide(v->Value());
    }
    void text(const FieldInfo&, std::string& v) override { out_.add_texts(v); }
    // A null record slot adds no child message, unlike an empty record, which adds an empty one.
    void record(const FieldInfo&, RecordSlot& slot) override {
        if (Record* r = slot.get()) nested(*r);
    }
    void unionField(const FieldInfo&, UnionSlot& slot, IntRef selector) override {
        // A case record nests like a member; a case value joins the integers.
        if (UnionRecord* u = slot.get()) u->visitCase(selector.get(), *this);
    }
    void integers(const FieldInfo&, IntList& list) override {
        for (size_t i = 0; i < list.size(); ++i) out_.add_integers(list.at(i).get());
    }
    void u64s(const FieldInfo&, std::vector<UInt64Value>& list) override {
        for (const UInt64Value& v : list) out_.add_wide(v.Value());
    }
    void texts(const FieldInfo&, std::vector<std::string>& list) override {
        for (const std::string& v : list) out_.add_texts(v);
    }
    void records(const FieldInfo&, RecordList& list) override {
        for (size_t i = 0; i < list.size(); ++i)
            if (Record* r = list.at(i)) nested(*r);
    }

  private:
    // Each nested record gets its own child message, appended to records in visiting order, and a
    // writer bound to it.
    void nested(Record& r) {
        ContentWriter inner(*out_.add_records());
        r.visitFields(inner);
    }

    kuvo_bench::RecordContent& out_;
};

}  // namespace

kuvo_bench::RecordContent ToRecordContent(Record& record) {
    kuvo_bench::RecordContent out;
    ContentWriter writer(out);
    record.visitFields(writer);
    return out;
}
