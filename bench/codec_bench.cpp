// Pack and unpack speed of our records against protobuf on the same content:
// every payload runs as a pair, "<payload>/<encode|decode>/kuvo" and
// ".../protobuf", in the same process, so that the times read as a ratio.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "record_content.h"
#include "records/core/game_message.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd2.h"
#include "records/sent/cmd2.h"
#include "records/tables/tables.h"
#include "tests/records/tables_filling.h"
#include "tests/support/record_filler.h"
#include "wire/package_buffer.h"

namespace {

// The user-info reply: command 2, sub-operation 2, every part filled.
std::unique_ptr<GameMessage> UserInfoReply() {
    // Head command 2, then body case 2 holding a Cmd2 with sub-operation 2, whose op case 2 is
    // filled from depth 0 by RecordFiller(1).
    auto message = std::make_unique<GameMessage>();
    message->head->commandId = 2;
    auto& cmd2 = *(message->body->case2 = std::make_unique<Cmd2>());
    cmd2.subOp = 2;
    RecordFiller(1).Fill(*(cmd2.op->case2 = std::make_unique<Cmd2Op2>()), 0);
    return message;
}

std::unique_ptr<ResTables> FullTables() {
    auto tables = std::make_unique<ResTables>();
    RecordFiller filler(2);
    FillTablesToBounds(*tables, filler);
    return tables;
}

// The party-room state with as many players as it can list.
std::unique_ptr<RoomMessage> RoomStateWithAllPlayers() {
    // The whole state is filled first, then the player list is rebuilt so that f1 (80) and the 80
    // items in f2 agree.
    constexpr uint16_t kPlayers = 80;
    auto message = std::make_unique<RoomMessage>();
    message->head->commandId = 2;
    auto& cmd2 = *(message->body->case2 = std::make_unique<RoomCmd2>());
    cmd2.subOp = 2;
    auto& state = *(cmd2.op->case2 = std::make_unique<RoomCmd2Op2>());
    RecordFiller filler(3);
    filler.Fill(state, 0);
    auto& players = *state.f1->f3;
    players.f1 = kPlayers;
    // Drops whatever items the filler put in f2 before the 80 are added.
    players.f2.clear();
    for (uint16_t i = 0; i < kPlayers; ++i)
        filler.Fill(*players.f2.emplace_back(std::make_unique<RoomCmd2Op2Part1Part3Item>()), 0);
    return message;
}

// The buffer holds 1 << 25 = 33,554,432 bytes. A nonzero pack result or an overflow yields an
// empty string, which RegisterPayload reports as unpackable.
std::string Packed(const Record& record) {
    PackageBuffer buf(1u << 25);
    if (record.pack(buf, 0) != 0 || buf.Overflowed()) return {};
    return buf.Packed();
}

template <class T>
void RegisterPayload(const std::string& name, std::shared_ptr<T> record, bool withEncode) {
    // Packed once up front: these bytes are the decode input and the size reported by both kuvo
    // benchmarks.
    const std::string bytes = Packed(*record);
    // A payload that fails to pack registers one benchmark that reports the error, so the failure
    // shows in the results.
    if (bytes.empty()) {
        benchmark::RegisterBenchmark((name + "/unpackable").c_str(), [](benchmark::State& state) {
            state.SkipWithError("payload does not pack");
        });
        return;
    }
    auto content = std::make_shared<kuvo_bench::RecordContent>(ToRecordContent(*record));
    // The protobuf side reports its own serialized size, which can differ from the kuvo size for
    // the same content.
    const std::string protoBytes = content->SerializeAsString();

    // For example, 1,000 iterations of a 500-byte message report 500,000 bytes processed, and
    // wire_bytes reports 500.
    auto report = [](benchmark::State& state, size_t size) {
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        state.counters["wire_bytes"] = static_cast<double>(size);
    };

    if (withEncode) {
        // The lambdas capture by value, so their copies of the shared pointers keep the record and
        // content alive after RegisterPayload returns.
        benchmark::RegisterBenchmark((name + "/encode/kuvo").c_str(), [=](benchmark::State& state) {
            // A buffer of the message's size, so that clearing it costs no more than needed.
            PackageBuffer buf(static_cast<uint32_t>(bytes.size()));
            for (auto _ : state) {
                // Reset before every pack, so each iteration packs from an empty buffer.
                buf.Reset();
                benchmark::DoNotOptimize(record->pack(buf, 0));
            }
            report(state, bytes.size());
        });
        benchmark::RegisterBenchmark((name + "/encode/protobuf").c_str(),
                                     [=](benchmark::State& state) {
                                         // Reused across iterations, so the string keeps its
                                         // capacity and the timing excludes its first growth.
                                         std::string out;
                                         for (auto _ : state) {
                                             content->SerializeToString(&out);
                                             benchmark::DoNotOptimize(out.data());
                                         }
                                         report(state, protoBytes.size());
                                     });
    }
    benchmark::RegisterBenchmark((name + "/decode/kuvo").c_str(), [=](benchmark::State& state) {
        PackageBuffer buf;
        for (auto _ : state) {
            // Reloaded each iteration, so every unpack starts at the beginning of the bytes; the
            // record is constructed inside the timed loop.
            buf.Load(bytes);
            T received;
            benchmark::DoNotOptimize(received.unpack(buf, 0));
        }
        report(state, bytes.size());
    });
    benchmark::RegisterBenchmark((name + "/decode/protobuf").c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            // A fresh message each iteration, matching the fresh record on the kuvo side.
            kuvo_bench::RecordContent received;
            benchmark::DoNotOptimize(received.ParseFromString(protoBytes));
        }
        report(state, protoBytes.size());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Consumes the benchmark flags, such as filters, before any payload is registered.
    benchmark::Initialize(&argc, argv);
    RegisterPayload<GameMessage>("UserInfoReply", UserInfoReply(), true);
    // The tables are only ever received.
    RegisterPayload<ResTables>("StaticTables", FullTables(), false);
    RegisterPayload<RoomMessage>("RoomStateAllPlayers", RoomStateWithAllPlayers(), true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
