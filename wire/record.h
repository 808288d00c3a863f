#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wire/uint64_value.h"

class PackageBuffer;
class FieldVisitor;

// Common base of every generated record and union, so that tools, tests and
// the local game world can create, fill, compare and print any of them.
class RecordBase {
  public:
    virtual ~RecordBase() = default;
    virtual const char* typeName() const = 0;
    virtual uint32_t newestVersion() const = 0;
};

class Record : public RecordBase {
  public:
    virtual int32_t pack(PackageBuffer& buf, uint32_t cutVer) const = 0;
    virtual int32_t unpack(PackageBuffer& buf, uint32_t cutVer) = 0;
    // Calls the visitor once per field, in wire order.
    virtual void visitFields(FieldVisitor& visitor) = 0;
};

enum class CaseKind : uint8_t { Record, Integer, U64, Text };

struct UnionCase {
    int64_t selector;
    uint32_t since;
    CaseKind kind;
};

class UnionRecord : public RecordBase {
  public:
    virtual int32_t pack(int64_t selector, PackageBuffer& buf, uint32_t cutVer) const = 0;
    virtual int32_t unpack(int64_t selector, PackageBuffer& buf, uint32_t cutVer) = 0;
    virtual std::span<const UnionCase> cases() const = 0;
    // Calls the visitor for the slot of the given selector; false when the
    // selector has no case.
    virtual bool visitCase(int64_t selector, FieldVisitor& visitor) = 0;
};

// The selector of a union's case, named by the case's member:
// CaseSelector<&GameMessageBody::case29>::value is 29. The record generator
// specialises it for every case of every union, so code that fills a slot
// can take the selector from the slot instead of repeating the number.
template <auto CaseMember>
struct CaseSelector;

enum class IntKind : uint8_t { U8, I8, U16, I16, U32, I32 };

// A reference to one integer field of any width.
class IntRef {
  public:
    IntRef(uint8_t& v) : p_(&v), kind_(IntKind::U8) {}
    IntRef(int8_t& v) : p_(&v), kind_(IntKind::I8) {}
    IntRef(uint16_t& v) : p_(&v), kind_(IntKind::U16) {}
    IntRef(int16_t& v) : p_(&v), kind_(IntKind::I16) {}
    IntRef(uint32_t& v) : p_(&v), kind_(IntKind::U32) {}
    IntRef(int32_t& v) : p_(&v), kind_(IntKind::I32) {}

    IntKind kind() const { return kind_; }
    // "u8", "i16" and so on.
    const char* typeName() const;
    int64_t get() const;
    // Whether v lies in the range of the field's type.
    bool fits(int64_t v) const;
    // Stores v truncated to the field's width.
    void set(int64_t v) const;

  private:
    void* p_;
    IntKind kind_;
};

// What a visitor learns of a field besides its value.
struct FieldInfo {
    uint32_t position;
    const char* name;
    uint32_t since;
    // Strings: the largest text length pack accepts (UINT32_MAX: no bound),
    // and whether an empty text packs.
    uint32_t maxText = UINT32_MAX;
    bool emptyOk = false;
    // Arrays: the fixed size, or the count field's position and the bound.
    uint32_t fixedSize = 0;
    uint32_t countField = 0;
    uint32_t bound = 0;
    // Integer fields: the smallest bound of the arrays this field counts
    // (0 when it counts none), and whether it selects a union.
    uint32_t countsUpTo = 0;
    bool selects = false;
};

class RecordSlot {
  public:
    virtual Record* get() = 0;
    virtual Record& create() = 0;

  protected:
    ~RecordSlot() = default;
};

class UnionSlot {
  public:
    virtual UnionRecord* get() = 0;
    virtual UnionRecord& create() = 0;

  protected:
    ~UnionSlot() = default;
};

class RecordList {
  public:
    virtual size_t size() const = 0;
    // Grows with newly constructed elements or shrinks from the end.
    virtual void resize(size_t n) = 0;
    // May be null when an element was never created.
    virtual Record* at(size_t i) = 0;

  protected:
    ~RecordList() = default;
};

class IntList {
  public:
    virtual size_t size() const = 0;
    virtual void resize(size_t n) = 0;
    virtual IntRef at(size_t i) = 0;

  protected:
    ~IntList() = default;
};

// Visits the fields of a record; what a visitor does not override it skips.
class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    virtual void integer(const FieldInfo&, IntRef /*v*/) {}
    virtual void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& /*v*/) {}
    virtual void text(const FieldInfo&, std::string& /*v*/) {}
    virtual void record(const FieldInfo&, RecordSlot&) {}
    // selector is the integer field that picks the union's case.
    virtual void unionField(const FieldInfo&, UnionSlot&, IntRef /*selector*/) {}
    virtual void integers(const FieldInfo&, IntList&) {}
    virtual void u64s(const FieldInfo&, std::vector<UInt64Value>& /*list*/) {}
    virtual void texts(const FieldInfo&, std::vector<std::string>& /*list*/) {}
    virtual void records(const FieldInfo&, RecordList&) {}
};

// Adapters from the generated members to the visitor's interfaces.
template <class T>
class SlotOf final : public RecordSlot {
  public:
    explicit SlotOf(std::unique_ptr<T>& p) : p_(p) {}
    Record* get() override { return p_.get(); }
    Record& create() override {
        p_ = std::make_unique<T>();
        return *p_;
    }

  private:
    std::unique_ptr<T>& p_;
};

template <class T>
class UnionSlotOf final : public UnionSlot {
  public:
    explicit UnionSlotOf(std::unique_ptr<T>& p) : p_(p) {}
    UnionRecord* get() override { return p_.get(); }
    UnionRecord& create() override {
        p_ = std::make_unique<T>();
        return *p_;
    }

  private:
    std::unique_ptr<T>& p_;
};

template <class T>
class RecordListOf final : public RecordList {
  public:
    explicit RecordListOf(std::vector<std::unique_ptr<T>>& v) : v_(v) {}
    size_t size() const override { return v_.size(); }
    void resize(size_t n) override {
        while (v_.size() > n) v_.pop_back();
        while (v_.size() < n) v_.push_back(std::make_unique<T>());
    }
    Record* at(size_t i) override { return v_[i].get(); }

  private:
    std::vector<std::unique_ptr<T>>& v_;
};

template <class T>
class IntListOf final : public IntList {
  public:
    explicit IntListOf(std::vector<T>& v) : v_(v) {}
    size_t size() const override { return v_.size(); }
    void resize(size_t n) override { v_.resize(n); }
    IntRef at(size_t i) override { return IntRef(v_[i]); }

  private:
    std::vector<T>& v_;
};
