// The samples' least and greatest value per block at a few block sizes, made once when a take
// is opened, so a frame at any zoom reads a few values per pixel column, not every sample.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class SampleSummary {
public:
    static constexpr std::array<std::size_t, 3> BLOCKS = {16, 256, 4096};

    void Build(const std::vector<std::uint16_t>& samples);
    // The least and greatest sample in [nFrom, nTo); nFrom < nTo within the samples.
    std::pair<std::uint16_t, std::uint16_t> Range(std::size_t nFrom, std::size_t nTo) const;
    std::size_t Count() const { return m_pSamples ? m_pSamples->size() : 0; }

private:
    struct Level {
        std::vector<std::uint16_t> low, high;
    };
    void Merge(std::size_t nFrom, std::size_t nTo, int nLevel, std::uint16_t& low,
               std::uint16_t& high) const;

    const std::vector<std::uint16_t>* m_pSamples = nullptr;
    std::array<Level, BLOCKS.size()> m_levels;
};
