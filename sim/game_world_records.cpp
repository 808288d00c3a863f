/*
 * Turns record trees into the bytes the client reads, and back again. completeForPacking walks a
 * record with a PackingCompleter visitor and recurses into nested records, chosen union cases and
 * list elements, so that every required part exists and every count matches its list.
 * packGameFrame wraps a message in a main-channel frame carrying the given identity;
 * decodeGameFrame does the reverse. packedStaticTables assembles and packs the tables. Both
 * packers write into a buffer of kReplyCapacity bytes and give back an empty string when packing
 * fails or overflows, so callers must treat an empty result as failure.
 */
#include "sim/game_world_records.h"

#include <algorithm>
#include <map>

#include "records/core/frames.h"
#include "records/core/game_message.h"
#include "records/tables/tables.h"
#include "sim/frame_decoding.h"
#include "sim/game_world_club.h"
#include "sim/game_world_rooms.h"
#include "sim/game_world_tables.h"
#include "wire/message_frame.h"
#include "wire/package_buffer.h"
#include "wire/record.h"

namespace sim {

namespace {

// Put into any text field whose FieldInfo does not allow it to be empty, including each empty
// element of a text list.
const char* const kPlaceholderText = "-";
// Large enough for the biggest reply the world sends (user info, tables).
constexpr uint32_t kReplyCapacity = 1024 * 1024;

// Has one instance per record level. integers_ and decided_ only hold that record's own fields,
// because count fields point to earlier integers in the same record. Nested records and union
// cases each get a fresh completer with the same rows_.
class PackingCompleter final : public FieldVisitor {
  public:
    explicit PackingCompleter(std::size_t rows) : rows_(rows) {}

    // Keeps a reference to every integer field by its position, so that a later list whose
    // countField names this position can write its final size into it. This depends on fields
    // being visited in order.
    void integer(const FieldInfo& f, IntRef v) override { integers_.emplace(f.position, v); }
    // A missing 64-bit value is created with its default contents.
    void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& v) override {
        if (!v) v = std::make_unique<UInt64Value>();
    }
    void text(const FieldInfo& f, std::string& v) override {
        if (v.empty() && !f.emptyOk) v = kPlaceholderText;
    }
    void record(const FieldInfo&, RecordSlot& slot) override {
        // A missing nested record is created before it is completed, so nested records end up
        // present throughout the tree.
        Record* inner = slot.get();
        completeForPacking(inner ? *inner : slot.create(), rows_);
    }
    void unionField(const FieldInfo&, UnionSlot& slot, IntRef selector) override {
        // Only the case that the current selector value names is created or completed, using a new
        // completer. Other cases stay as they are.
        UnionRecord* chosen = slot.get();
        PackingCompleter caseCompleter(rows_);
        (chosen ? *chosen : slot.create()).visitCase(selector.get(), caseCompleter);
    }
    void integers(const FieldInfo& f, IntList& list) override {
        // The false argument means an empty integer list stays empty unless its field has a fixed
        // size or shares a count already decided by another list.
        list.resize(sizeFor(f, list.size(), false));
    }
    void u64s(const FieldInfo& f, std::vector<UInt64Value>& list) override {
        list.resize(sizeFor(f, list.size(), false));
    }
    void texts(const FieldInfo& f, std::vector<std::string>& list) override {
        // Resizing may add empty strings, and the loop then gives each empty string the
        // placeholder unless empty is allowed.
        list.resize(sizeFor(f, list.size(), false));
        for (auto& value : list) text(f, value);
    }
    void records(const FieldInfo& f, RecordList& list) override {
        // Only lists of records grow from empty to rows_. Each non-null element is completed in
        // turn, and null elements are left untouched.
        list.resize(sizeFor(f, list.size(), true));
        for (std::size_t i = 0; i < list.size(); ++i)
            if (Record* element = list.at(i)) completeForPacking(*element, rows_);
    }

  private:
    // Counts point to earlier integer fields of the same record; several
    // lists may share one count, and then the first list decides.
    std::size_t sizeFor(const FieldInfo& f, std::size_t current, bool ofRecords) {
        // A fixed size wins over everything else, including any count field.
        if (f.fixedSize) return f.fixedSize;
        // A list without a count field keeps its current size.
        if (!f.countField) return current;
        // When lists share a count, the first list fixes the size and each later one is resized to
        // match it, whether that means padding or cutting.
        if (const auto decided = decided_.find(f.countField); decided != decided_.end())
            return decided->second;
        // Worked example with rows_ = 1: an empty record list becomes 1 long, while an empty
        // integer list stays 0. A list of 12 with bound 10 becomes 10, and its count field is then
        // set to 10.
        std::size_t size = current == 0 && ofRecords ? rows_ : current;
        if (f.bound) size = std::min<std::size_t>(size, f.bound);
        decided_[f.countField] = size;
        // Only a count integer that was already visited gets the size; if it was not seen, nothing
        // is written.
        if (const auto count = integers_.find(f.countField); count != integers_.end())
            count->second.set(static_cast<int64_t>(size));
        return size;
    }

    std::size_t rows_;
    std::map<uint32_t, IntRef> integers_;
    std::map<uint32_t, std::size_t> decided_;
};

}  // namespace

// With the default of 0, empty record lists stay empty. Only packedStaticTables passes 1.
void completeForPacking(Record& record, std::size_t rowsPerEmptyList) {
    PackingCompleter completer(rowsPerEmptyList);
    record.visitFields(completer);
}

std::string packGameFrame(GameMessage& message, uint32_t qq, const std::string& skey) {
    // The head values of the main channel, written out here rather than
    // taken from the program's constants so that a wrong constant shows.
    FrameHeadB head;
    // The head is built field by field. The identity case set below has to match identitySelector,
    // or the frame carries no usable identity.
    auto& core = *head.core;
    core.leadByte = 0xCA;
    core.headVersion = 1;
    core.extSelector = 2;
    core.identitySelector = 1;
    auto& identity = core.identity->case1 = std::make_unique<FrameIdentity>();
    identity->qq = qq;
    identity->skey = skey;
    // This changes the caller's message head as well as the frame head.
    message.head->headByte = 2;

    PackageBuffer buffer(kReplyCapacity);
    // Packs at offset 0 with the newest frame layout. A nonzero return or an overflowed buffer
    // gives an empty string rather than a partial frame.
    if (frame::Pack(buffer, 0, MessageFrameB::kNewest, &head, &message) != 0 || buffer.Overflowed())
        return {};
    return buffer.Packed();
}

bool decodeGameFrame(const std::string& bytes, DecodedGameFrame& out) {
    // The frame type is fixed to MessageFrameB, so only main-channel frames decode here.
    return decodeFrame<MessageFrameB>(bytes, out);
}

std::string packedStaticTables() {
    // The scripted rows are added first and completion runs last, so completion only fills in what
    // these steps left empty, adding one row to each empty list.
    ResTables tables;
    addRoomAndGardenRows(tables);
    fillScriptedTables(tables);
    addClubRows(tables);
    completeForPacking(tables, 1);
    PackageBuffer buffer(kReplyCapacity);
    // An empty result means the tables failed to pack or did not fit in kReplyCapacity.
    if (tables.pack(buffer, 0) != 0 || buffer.Overflowed()) return {};
    return buffer.Packed();
}

}  // namespace sim
