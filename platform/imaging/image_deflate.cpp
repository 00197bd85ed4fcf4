#include "platform/imaging/image_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace imaging {

namespace {

constexpr std::size_t kMinMatch = 4; // what one 32-bit probe compares
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;
constexpr int kHashBits = 15;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
// Input per block: each block's codes fit its own part of the frame, and its tokens stay in the
// cache between the parse and the writing.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
constexpr std::size_t kStoredMax = 65535;

constexpr int kLitLenSymbols = 286;
constexpr int kDistSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Symbols by length less 3, and by distance less 1: below 256 directly, above by its count of
// 128s (every symbol from 257 on covers whole 128s).
struct SymbolTables {
    std::uint8_t length[256];
    std::uint8_t distance[512];
};

constexpr SymbolTables MakeSymbolTables() {
    SymbolTables t{};
    for (int s = 0; s < 28; ++s)
        for (int n = kLengthBase[s]; n < kLengthBase[s] + (1 << kLengthExtra[s]); ++n)
            t.length[n - 3] = static_cast<std::uint8_t>(s);
    // 258 has a symbol of its own; 284 with all its extra bits set, which would also say 258,
    // is refused by decoders.
    t.length[255] = 28;
    for (int s = 0; s < kDistSymbols; ++s)
        for (int d = kDistBase[s] - 1; d < kDistBase[s] - 1 + (1 << kDistExtra[s]); ++d)
            if (d < 256)
                t.distance[d] = static_cast<std::uint8_t>(s);
            else
                t.distance[256 + (d >> 7)] = static_cast<std::uint8_t>(s);
    return t;
}

constexpr SymbolTables kSymbols = MakeSymbolTables();

int DistanceSymbol(std::uint32_t distanceLess1) {
    return distanceLess1 < 256 ? kSymbols.distance[distanceLess1]
                               : kSymbols.distance[256 + (distanceLess1 >> 7)];
}

std::uint32_t Load32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

std::uint32_t Hash(std::uint32_t fourBytes) {
    return (fourBytes * 2654435761u) >> (32 - kHashBits);
}

// How far the bytes at `at` repeat those `distance` before, from kMinMatch (known equal) up to
// `most`.
std::size_t MatchLength(const std::uint8_t* at, std::size_t distance, std::size_t most) {
    const std::uint8_t* from = at - distance;
    std::size_t n = kMinMatch;
    while (n + 8 <= most) {
        std::uint64_t differ = Load64(at + n) ^ Load64(from + n);
        if (differ != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return n + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
            else
                return n + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
        }
        n += 8;
    }
    while (n < most && at[n] == from[n])
        ++n;
    return n;
}

// Tokens come in pairs: the number of literals (read from the data when written), then the
// match after them as (distance - 1) << 8 | (length - 3), or kNoMatch at the block's end.
constexpr std::uint32_t kNoMatch = ~0u;

struct Counts {
    std::array<std::uint32_t, kLitLenSymbols> litLen{};
    std::array<std::uint32_t, kDistSymbols> dist{};
};

// Greedy LZ77 from `pos` until `end` (a match may run past it): two tokens a match and two at the
// end into `tokens`, their count and their symbols' counts out. Returns where the next block
// starts.
std::size_t Parse(const std::uint8_t* data, std::size_t size, std::size_t pos, std::size_t end,
                  std::size_t rowBytes, std::uint32_t* table, std::uint32_t* tokens,
                  std::size_t& tokenCount, Counts& counts) {
    std::uint32_t* token = tokens;
    std::size_t literals = pos;
    const std::size_t probeEnd = size >= kMinMatch ? size - kMinMatch + 1 : 0;
    const bool up = rowBytes >= kMinMatch && rowBytes <= kWindow;
    while (pos < end) {
        if (pos < probeEnd) {
            const std::uint32_t next = Load32(data + pos);
            std::uint32_t& slot = table[Hash(next)];
            const std::size_t candidate = slot;
            slot = static_cast<std::uint32_t>(pos);
            const std::size_t most = std::min(kMaxMatch, size - pos);
            std::size_t distance = 0, length = 0;
            if (pos >= 3 && Load32(data + pos - 3) == next) {
                distance = 3;
                length = MatchLength(data + pos, 3, most);
            } else {
                if (up && pos >= rowBytes && Load32(data + pos - rowBytes) == next) {
                    distance = rowBytes;
                    length = MatchLength(data + pos, rowBytes, most);
                }
                if (candidate < pos && pos - candidate <= kWindow &&
                    Load32(data + candidate) == next && pos - candidate != distance) {
                    const std::size_t n = MatchLength(data + pos, pos - candidate, most);
                    if (n > length) {
                        distance = pos - candidate;
                        length = n;
                    }
                }
            }
            if (distance != 0) {
                *token++ = static_cast<std::uint32_t>(pos - literals);
                *token++ = static_cast<std::uint32_t>(distance - 1) << 8 |
                           static_cast<std::uint32_t>(length - 3);
                ++counts.litLen[257 + kSymbols.length[length - 3]];
                ++counts.dist[DistanceSymbol(static_cast<std::uint32_t>(distance - 1))];
                pos += length;
                // The match's last three positions, one for each byte of the pixel it ends in,
                // find most of what every position inside it would, at a fraction of the cost
                // (most matches are short, among textures).
                for (std::size_t k = pos - 3; k < pos && k < probeEnd; ++k)
                    table[Hash(Load32(data + k))] = static_cast<std::uint32_t>(k);
                literals = pos;
                continue;
            }
        }
        ++counts.litLen[data[pos]];
        ++pos;
    }
    *token++ = static_cast<std::uint32_t>(pos - literals);
    *token++ = kNoMatch;
    tokenCount = static_cast<std::size_t>(token - tokens);
    return pos;
}

// Bits go out least significant first, up to 56 of them between flushes; the buffer has 8
// bytes of room past the last byte written.
struct BitWriter {
    std::uint8_t* out;
    std::uint64_t bits = 0;
    int count = 0;

    void Put(std::uint64_t value, int n) {
        bits |= value << count;
        count += n;
    }
    void Flush() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &bits, 8);
        } else {
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        out += count >> 3;
        bits >>= count & ~7;
        count &= 7;
    }
    void AlignToByte() {
        Put(0, (8 - (count & 7)) & 7);
        Flush();
    }
};

std::uint32_t Reverse(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i, code >>= 1)
        reversed = (reversed << 1) | (code & 1);
    return reversed;
}

// Canonical codes, bit-reversed to be written least significant bit first.
void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint32_t> codes) {
    std::array<std::uint32_t, kMaxCodeBits + 2> perLength{}, next{};
    for (std::uint8_t n : lengths)
        ++perLength[n];
    perLength[0] = 0;
    std::uint32_t code = 0;
    for (int n = 1; n <= kMaxCodeBits; ++n) {
        code = (code + perLength[n - 1]) << 1;
        next[n] = code;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s)
        codes[s] = lengths[s] != 0 ? Reverse(next[lengths[s]]++, lengths[s]) : 0;
}

// The code lengths of a block's two codes, as the header sends them: run-length coded with 16
// (repeat the previous 3-6 times), 17 (3-10 zeros) and 18 (11-138 zeros).
struct LengthRun {
    std::uint8_t symbol;
    std::uint8_t extra;
};

std::size_t RunLengths(std::span<const std::uint8_t> lengths, LengthRun* runs) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < lengths.size();) {
        const std::uint8_t value = lengths[i];
        std::size_t same = 1;
        while (i + same < lengths.size() && lengths[i + same] == value)
            ++same;
        i += same;
        if (value == 0) {
            for (; same >= 11; same -= std::min<std::size_t>(same, 138))
                runs[count++] = {18,
                                 static_cast<std::uint8_t>(std::min<std::size_t>(same, 138) - 11)};
            if (same >= 3) {
                runs[count++] = {17, static_cast<std::uint8_t>(same - 3)};
                same = 0;
            }
        } else {
            runs[count++] = {value, 0};
            --same;
            for (; same >= 3; same -= std::min<std::size_t>(same, 6))
                runs[count++] = {16, static_cast<std::uint8_t>(std::min<std::size_t>(same, 6) - 3)};
        }
        for (; same > 0; --same)
            runs[count++] = {value, 0};
    }
    return count;
}

constexpr int RunExtraBits(int symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
}

// Stored blocks for data the codes would not shrink.
void WriteStored(BitWriter& w, const std::uint8_t* data, std::size_t size, bool last) {
    do {
        const std::size_t n = std::min(size, kStoredMax);
        w.Put(last && n == size ? 1 : 0, 3);
        w.AlignToByte();
        const std::uint8_t head[4] = {
            static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)};
        std::memcpy(w.out, head, 4);
        if (n != 0) // an empty input may have no data pointer
            std::memcpy(w.out + 4, data, n);
        w.out += 4 + n;
        data += n;
        size -= n;
    } while (size > 0);
}

// One block of `tokens` standing for `size` bytes at `data`: with dynamic codes, or stored when
// that is smaller.
void WriteBlock(BitWriter& w, const std::uint8_t* data, std::size_t size,
                std::span<const std::uint32_t> tokens, Counts& counts, bool last) {
    counts.litLen[kEndOfBlock] = 1;
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> lengths{};
    std::span<std::uint8_t> litLenLengths(lengths.data(), kLitLenSymbols);
    std::span<std::uint8_t> distLengths(lengths.data() + kLitLenSymbols, kDistSymbols);
    LimitedCodeLengths(counts.litLen, kMaxCodeBits, litLenLengths);
    LimitedCodeLengths(counts.dist, kMaxCodeBits, distLengths);
    int litLenUsed = kLitLenSymbols, distUsed = kDistSymbols;
    while (litLenUsed > 257 && litLenLengths[litLenUsed - 1] == 0)
        --litLenUsed;
    while (distUsed > 1 && distLengths[distUsed - 1] == 0)
        --distUsed;
    // The two codes' lengths are sent as one sequence.
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> sent{};
    std::copy_n(litLenLengths.begin(), litLenUsed, sent.begin());
    std::copy_n(distLengths.begin(), distUsed, sent.begin() + litLenUsed);
    std::array<LengthRun, kLitLenSymbols + kDistSymbols> runs;
    const std::size_t runCount = RunLengths(
        std::span(sent.data(), static_cast<std::size_t>(litLenUsed + distUsed)), runs.data());
    std::array<std::uint32_t, kCodeLengthSymbols> runCounts{};
    for (std::size_t i = 0; i < runCount; ++i)
        ++runCounts[runs[i].symbol];
    std::array<std::uint8_t, kCodeLengthSymbols> runLengths{};
    LimitedCodeLengths(runCounts, kMaxCodeLengthBits, runLengths);
    int runLengthsSent = kCodeLengthSymbols;
    while (runLengthsSent > 4 && runLengths[kCodeLengthOrder[runLengthsSent - 1]] == 0)
        --runLengthsSent;

    std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(runLengthsSent);
    for (int s = 0; s < kCodeLengthSymbols; ++s)
        bits += std::uint64_t{runCounts[s]} * (runLengths[s] + (s >= 16 ? RunExtraBits(s) : 0));
    for (int s = 0; s < kLitLenSymbols; ++s)
        bits += std::uint64_t{counts.litLen[s]} *
                (litLenLengths[s] + (s > kEndOfBlock ? kLengthExtra[s - 257] : 0));
    for (int s = 0; s < kDistSymbols; ++s)
        bits += std::uint64_t{counts.dist[s]} * (distLengths[s] + kDistExtra[s]);
    const std::uint64_t storedBits = 8 * (std::uint64_t{size} + 5 * (size / kStoredMax + 1) + 1);
    if (bits >= storedBits) {
        WriteStored(w, data, size, last);
        return;
    }

    std::array<std::uint32_t, kLitLenSymbols> litLenCodes;
    std::array<std::uint32_t, kDistSymbols> distCodes;
    std::array<std::uint32_t, kCodeLengthSymbols> runCodes;
    CanonicalCodes(litLenLengths, litLenCodes);
    CanonicalCodes(distLengths, distCodes);
    CanonicalCodes(runLengths, runCodes);

    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2); // dynamic codes
    w.Put(static_cast<std::uint64_t>(litLenUsed - 257), 5);
    w.Put(static_cast<std::uint64_t>(distUsed - 1), 5);
    w.Put(static_cast<std::uint64_t>(runLengthsSent - 4), 4);
    w.Flush();
    for (int i = 0; i < runLengthsSent; ++i) {
        w.Put(runLengths[kCodeLengthOrder[i]], 3);
        w.Flush();
    }
    for (std::size_t i = 0; i < runCount; ++i) {
        const LengthRun run = runs[i];
        w.Put(runCodes[run.symbol], runLengths[run.symbol]);
        if (run.symbol >= 16)
            w.Put(run.extra, RunExtraBits(run.symbol));
        w.Flush();
    }

    // Each length's code and extra bits as one value.
    std::array<std::uint32_t, 256> lengthBits;
    std::array<std::uint8_t, 256> lengthBitCount;
    for (int n = 0; n < 256; ++n) {
        const int s = kSymbols.length[n];
        const int codeLength = litLenLengths[257 + s];
        lengthBits[n] = litLenCodes[257 + s] | static_cast<std::uint32_t>(n + 3 - kLengthBase[s])
                                                   << codeLength;
        lengthBitCount[n] = static_cast<std::uint8_t>(codeLength + kLengthExtra[s]);
    }
    const std::uint8_t* literal = data;
    for (std::size_t t = 0; t < tokens.size(); t += 2) {
        // Three literals of 15 bits at most between flushes.
        const std::uint8_t* const literalsEnd = literal + tokens[t];
        for (; literalsEnd - literal >= 3; literal += 3) {
            w.Put(litLenCodes[literal[0]], litLenLengths[literal[0]]);
            w.Put(litLenCodes[literal[1]], litLenLengths[literal[1]]);
            w.Put(litLenCodes[literal[2]], litLenLengths[literal[2]]);
            w.Flush();
        }
        for (; literal < literalsEnd; ++literal) {
            w.Put(litLenCodes[*literal], litLenLengths[*literal]);
            w.Flush();
        }
        const std::uint32_t match = tokens[t + 1];
        if (match == kNoMatch)
            break;
        const std::uint32_t n = match & 0xFF;
        const std::uint32_t distanceLess1 = match >> 8;
        const int s = DistanceSymbol(distanceLess1);
        w.Put(lengthBits[n], lengthBitCount[n]);
        w.Put(distCodes[s] | std::uint64_t{distanceLess1 + 1 - kDistBase[s]} << distLengths[s],
              distLengths[s] + kDistExtra[s]);
        w.Flush();
        literal += n + 3;
    }
    w.Put(litLenCodes[kEndOfBlock], litLenLengths[kEndOfBlock]);
    w.Flush();
}

} // namespace

void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxBits,
                        std::span<std::uint8_t> lengths) {
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    // Used symbols, least frequent first.
    std::array<std::uint16_t, kLitLenSymbols> order;
    int n = 0;
    for (std::size_t s = 0; s < counts.size(); ++s)
        if (counts[s] != 0)
            order[n++] = static_cast<std::uint16_t>(s);
    if (n < 2) {
        for (std::size_t s = 0; n < 2 && s < counts.size(); ++s)
            if (counts[s] == 0) {
                lengths[s] = 1;
                ++n;
            }
        for (std::size_t s = 0; s < counts.size(); ++s)
            if (counts[s] != 0)
                lengths[s] = 1;
        return;
    }
    std::stable_sort(order.begin(), order.begin() + n,
                     [&](std::uint16_t a, std::uint16_t b) { return counts[a] < counts[b]; });

    // Huffman's tree: leaves 0..n-1 in that order, inner nodes n..2n-2 made in order of
    // weight, so two queues give the two lightest at each step.
    std::array<std::uint64_t, 2 * kLitLenSymbols> weight;
    std::array<std::uint16_t, 2 * kLitLenSymbols> parent;
    for (int i = 0; i < n; ++i)
        weight[i] = counts[order[i]];
    int leaf = 0, inner = n, made = n;
    auto lightest = [&] {
        if (leaf < n && (inner == made || weight[leaf] <= weight[inner]))
            return leaf++;
        return inner++;
    };
    for (; made < 2 * n - 1; ++made) {
        const int a = lightest(), b = lightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<std::uint16_t>(made);
    }
    // Depths from the root down, reusing `weight`.
    std::array<int, kMaxCodeBits + 1 + 64> perLength{};
    weight[2 * n - 2] = 0;
    for (int i = 2 * n - 3; i >= 0; --i) {
        weight[i] = weight[parent[i]] + 1;
        if (i < n)
            ++perLength[std::min<std::uint64_t>(weight[i], static_cast<std::uint64_t>(maxBits))];
    }
    // Codes pushed up to maxBits make the lengths overfull; each step takes a code at maxBits
    // away and splits the longest shorter one in two, lowering the excess by one until the code
    // is exactly complete.
    std::uint64_t total = 0;
    for (int b = 1; b <= maxBits; ++b)
        total += std::uint64_t{static_cast<std::uint32_t>(perLength[b])} << (maxBits - b);
    for (; total > (std::uint64_t{1} << maxBits); --total) {
        --perLength[maxBits];
        for (int b = maxBits - 1; b > 0; --b)
            if (perLength[b] != 0) {
                --perLength[b];
                perLength[b + 1] += 2;
                break;
            }
    }
    // The least frequent symbols get the longest codes.
    int next = 0;
    for (int b = maxBits; b > 0; --b)
        for (int k = 0; k < perLength[b]; ++k)
            lengths[order[next++]] = static_cast<std::uint8_t>(b);
}

bool DeflateRows(std::span<const std::uint8_t> rows, std::size_t rowBytes,
                 std::vector<std::uint8_t>& out) {
    out.clear();
    const std::size_t size = rows.size();
    if (size > kMaxDeflateRowsBytes)
        return false;
    // No block takes more room than stored would: its bytes, and 6 for each 64 KB or part of it
    // (the block's start and its lengths); 8 bytes more for the bit writer's flush. Neither
    // buffer is zeroed: every token and byte is written before it is read.
    const std::size_t blocks = size / kBlockBytes + 1;
    const std::size_t bound = 2 + size + 6 * (size / kStoredMax + blocks + 1) + 4 + 8;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bound]);
    std::unique_ptr<std::uint32_t[]> tokens(
        new (std::nothrow) std::uint32_t[2 * (std::min(size, kBlockBytes) / kMinMatch + 2)]);
    std::unique_ptr<std::uint32_t[]> table(new (std::nothrow) std::uint32_t[kHashSize]());
    if (!buffer || !tokens || !table)
        return false;

    buffer[0] = 0x78; // deflate, 32 KB window
    buffer[1] = 0x01; // the fastest level; 0x7801 is a multiple of 31
    BitWriter w{buffer.get() + 2};
    std::size_t pos = 0;
    do {
        const std::size_t start = pos;
        Counts counts;
        std::size_t tokenCount = 0;
        pos = Parse(rows.data(), size, pos, std::min(size, pos + kBlockBytes), rowBytes,
                    table.get(), tokens.get(), tokenCount, counts);
        WriteBlock(w, rows.data() + start, pos - start, std::span(tokens.get(), tokenCount), counts,
                   pos == size);
    } while (pos < size);
    w.AlignToByte();
    const std::uint32_t adler = libdeflate_adler32(1, rows.data(), size);
    for (int i = 0; i < 4; ++i)
        *w.out++ = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    try {
        out.assign(buffer.get(), w.out);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace imaging
