#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/singleton.h"

// The protocol's numbered constants (command ids, sub-op selectors, reply
// codes, frame head values), read by word number. Words the program never
// reads hold 0.
class CMacros : public CSingleton<CMacros> {
  public:
    static constexpr int kWordCount = 1526;

    // Word k, 1 <= k <= kWordCount; 0 for any other k.
    int32_t Word(int k) const {
        return k >= 1 && k <= kWordCount ? words_[static_cast<size_t>(k - 1)] : 0;
    }

  private:
    friend class CSingleton<CMacros>;
    CMacros();

    std::array<int32_t, kWordCount> words_{};
};
