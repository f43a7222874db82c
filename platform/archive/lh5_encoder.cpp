/*
 * Compresses a byte stream into LHA's lh5 format: matches within an 8 KB window, then Huffman
 * codes block by block. Feed copies input into a buffer, and Encode turns it into literals and
 * matches found through hash chains. These tokens gather in codes and offsets until SendBlock
 * builds the tables and writes the bits, which FlushOut hands to the sink. Finish must come last,
 * since it encodes the tail that Encode holds back, sends the open block and pads the last byte.
 * Positions are absolute counts from the start of the input; base is the one at the start of the
 * buffer.
 */
#include "platform/archive/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

namespace platform::lha {

namespace {

constexpr int kDicBits = 13;
constexpr int kWindow = 1 << kDicBits;             // 8192
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;                      // shortest match
// Symbols 0 to 255 are literal bytes; 256 to 509 are the match lengths 3 to 256.
constexpr int kNC = 255 + kMaxMatch + 2 - kThreshold;   // 510 literal/length codes
// One code for each bit length of an offset, 0 to 13.
constexpr int kNP = kDicBits + 1;                  // 14 offset codes
constexpr int kNT = 19;                            // codes of the length table
constexpr int kCBits = 9, kPBits = 4, kTBits = 5;
constexpr int kMaxCodeBits = 16;
constexpr int kBlockCodes = 32768;                 // codes per block (the count is 16 bits)
constexpr int kHashBits = 15;
constexpr int kHashSize = 1 << kHashBits;
// Bounds the search on repetitive input, at the price of sometimes missing a longer match.
constexpr int kMaxChain = 96;
constexpr int kLazyBelow = 32;                     // try the next position for shorter matches
constexpr std::size_t kBufferSize = 1 << 18;       // input buffer, far larger than the window

// Each entry is the remainder of one byte value, shifted out low bit first against the reflected
// polynomial 0xA001.
std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
}

// Code lengths of a Huffman code limited to kMaxCodeBits. With fewer than
// two used symbols every length stays 0 and the used one (or 0) is returned
// through single; the result is then false.
bool MakeLengths(const std::vector<std::uint32_t>& freqIn, std::vector<std::uint8_t>& len, int& single)
{
    const int n = static_cast<int>(freqIn.size());
    len.assign(static_cast<std::size_t>(n), 0);
    int used = 0;
    single = 0;
    for (int i = 0; i < n; ++i)
        if (freqIn[static_cast<std::size_t>(i)] != 0) { ++used; single = i; }
    if (used < 2) return false;
    std::vector<std::uint32_t> freq = freqIn;
    // Halving draws the counts together and so flattens the tree. The loop must end: once all
    // counts are 1, even 510 symbols need a depth of only 9.
    for (;;) {
        // Nodes 0..n-1 are symbols, n.. inner nodes; parent links give depths.
        std::vector<int> parent(static_cast<std::size_t>(2 * n), -1);
        using Item = std::pair<std::uint64_t, int>;
        // Equal sums are ordered by node number, so the same counts always give the same lengths.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (int i = 0; i < n; ++i)
            if (freq[static_cast<std::size_t>(i)] != 0) heap.push({freq[static_cast<std::size_t>(i)], i});
        int next = n;
        while (heap.size() > 1) {
            Item a = heap.top(); heap.pop();
            Item b = heap.top(); heap.pop();
            parent[static_cast<std::size_t>(a.second)] = next;
            parent[static_cast<std::size_t>(b.second)] = next;
            heap.push({a.first + b.first, next++});
        }
        int maxLen = 0;
        std::vector<int> depth(static_cast<std::size_t>(next), 0);
        // The root is next - 1 and keeps depth 0; going downwards, a parent's depth is known
        // before its children need it. Unused symbols have no parent and stay at 0.
        for (int i = next - 2; i >= 0; --i) {   // parents have larger numbers
            const int p = parent[static_cast<std::size_t>(i)];
            if (p >= 0) depth[static_cast<std::size_t>(i)] = depth[static_cast<std::size_t>(p)] + 1;
        }
        for (int i = 0; i < n; ++i) {
            len[static_cast<std::size_t>(i)] = freq[static_cast<std::size_t>(i)] ? static_cast<std::uint8_t>(depth[static_cast<std::size_t>(i)]) : 0;
            maxLen = std::max(maxLen, depth[static_cast<std::size_t>(i)]);
        }
        if (maxLen <= kMaxCodeBits) return true;
        // Too deep: flatten the counts and build again.
        for (auto& f : freq)
            if (f) f = std::max<std::uint32_t>(1, f >> 1);
    }
}

// Canonical codes: shorter codes first, ascending symbols within a length.
void MakeCodes(const std::vector<std::uint8_t>& len, std::vector<std::uint16_t>& code)
{
    std::array<unsigned, kMaxCodeBits + 2> count{}, start{};
    for (auto l : len) ++count[l];
    count[0] = 0;
    start[1] = 0;
    // Lengths 1, 2, 2 give start[1] = 0 and start[2] = (0 + 1) << 1 = 2, hence the codes 0, 10 and
    // 11. The last round writes index 17, which is why the arrays have two extra places.
    for (int i = 1; i <= kMaxCodeBits; ++i) start[static_cast<std::size_t>(i) + 1] = (start[static_cast<std::size_t>(i)] + count[static_cast<std::size_t>(i)]) << 1;
    code.assign(len.size(), 0);
    for (std::size_t i = 0; i < len.size(); ++i)
        if (len[i]) code[i] = static_cast<std::uint16_t>(start[len[i]]++);
}

// The position of the highest set bit, counted from 1: 0 gives 0, 1 gives 1 and 5 gives 3.
int BitLength(unsigned v)
{
    int b = 0;
    while (v) { ++b; v >>= 1; }
    return b;
}

}  // namespace

// Passing the previous result as crc continues the sum, so data can be checked in pieces.
std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t size)
{
    static const auto table = MakeCrcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned c = crc;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return static_cast<std::uint16_t>(c);
}

struct Lh5Encoder::Impl {
    std::function<bool(std::string_view)> sink;
    bool failed = false;
    std::uint64_t outBytes = 0;

    // bit output
    std::string out;
    std::uint32_t bitBuf = 0;
    int bitCount = 0;

    // input window: buffer[0..end) holds absolute positions base..base+end
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(kBufferSize);
    std::size_t end = 0;
    std::uint64_t base = 0;
    std::uint64_t pos = 0;        // next position to encode
    std::uint64_t inserted = 0;   // positions below this are in the hash chains
    std::vector<std::int64_t> head = std::vector<std::int64_t>(kHashSize, -1);
    std::vector<std::int64_t> prev = std::vector<std::int64_t>(kWindow, -1);
    // a match found one position ahead by the lazy step
    bool haveNext = false;
    int nextLen = 0;
    unsigned nextOff = 0;

    // block
    std::vector<std::uint16_t> codes, offsets;
    std::vector<std::uint32_t> cFreq = std::vector<std::uint32_t>(kNC), pFreq = std::vector<std::uint32_t>(kNP);

    // Bits go out highest first: 3 bits of 5, then 5 bits of 1, make the byte 10100001. At most 7
    // bits wait between calls, so 16 more still fit the 32-bit buffer.
    void PutBits(int n, unsigned v)
    {
        // n <= 16
        bitBuf = (bitBuf << n) | (v & ((1u << n) - 1));
        bitCount += n;
        while (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<char>((bitBuf >> bitCount) & 0xFF));
        }
        bitBuf &= (1u << bitCount) - 1;
        if (out.size() >= 1 << 16) FlushOut();
    }
    // Once the sink has refused a piece it is not called again and later output is dropped.
    // outBytes includes the refused piece.
    void FlushOut()
    {
        if (out.empty() || failed) { out.clear(); return; }
        outBytes += out.size();
        if (!sink(out)) failed = true;
        out.clear();
    }

    std::uint8_t At(std::uint64_t abs) const { return buf[static_cast<std::size_t>(abs - base)]; }
    std::uint64_t Available() const { return base + end; }
    // Reads three bytes, so the caller makes sure they are in the buffer. Different triples can
    // share a value, which is why FindMatch compares the bytes themselves.
    unsigned Hash(std::uint64_t abs) const
    {
        const std::uint8_t* p = &buf[static_cast<std::size_t>(abs - base)];
        return ((static_cast<unsigned>(p[0]) << 10) ^ (static_cast<unsigned>(p[1]) << 5) ^ p[2]) & (kHashSize - 1);
    }
    // Positions enter in rising order: head has the newest of each hash, and prev, a ring of
    // window size, links to the older ones. After the early break, inserted stays put, so a later
    // call takes up the position when more bytes have arrived.
    void InsertUpTo(std::uint64_t limit)
    {
        for (; inserted < limit; ++inserted) {
            if (inserted + 2 >= Available()) break;   // fewer than 3 bytes: no hash yet
            const unsigned h = Hash(inserted);
            prev[inserted & (kWindow - 1)] = head[h];
            head[h] = static_cast<std::int64_t>(inserted);
        }
    }
    // Longest match at p among earlier positions: length (0 below the
    // threshold) and offset (distance - 1).
    int FindMatch(std::uint64_t p, unsigned& off) const
    {
        const std::uint64_t avail = Available();
        const int maxLen = static_cast<int>(std::min<std::uint64_t>(kMaxMatch, avail - p));
        if (maxLen < kThreshold) return 0;
        int best = 0;
        const std::uint8_t* cur = &buf[static_cast<std::size_t>(p - base)];
        std::int64_t cand = head[Hash(p)];
        // The distance is at most 8192, so the offset is at most 8191 and fits 13 bits. Positions
        // below base are no longer in the buffer.
        const std::int64_t lowest = std::max<std::int64_t>(static_cast<std::int64_t>(p) - kWindow, static_cast<std::int64_t>(base));
        for (int chain = 0; chain < kMaxChain && cand >= lowest && cand >= 0; ++chain) {
            const std::uint8_t* c = &buf[static_cast<std::size_t>(static_cast<std::uint64_t>(cand) - base)];
            // A longer match must also agree at index best, so this rejects most candidates
            // cheaply. best stays below maxLen here because a full match leaves the loop.
            if (c[best] == cur[best] && c[0] == cur[0]) {
                int l = 0;
                while (l < maxLen && c[l] == cur[l]) ++l;
                // Candidates come nearest first, so on equal length the smaller offset stays,
                // which needs no more extra bits.
                if (l > best) {
                    best = l;
                    off = static_cast<unsigned>(p - static_cast<std::uint64_t>(cand) - 1);
                    if (l == maxLen) break;
                }
            }
            const std::int64_t nextCand = prev[static_cast<std::uint64_t>(cand) & (kWindow - 1)];
            if (nextCand >= cand) break;   // the slot was reused by a newer position
            cand = nextCand;
        }
        return best >= kThreshold ? best : 0;
    }

    void EmitLiteral(std::uint8_t c)
    {
        codes.push_back(c);
        // A placeholder that keeps offsets in step with codes; SendBlock reads offsets for matches
        // only.
        offsets.push_back(0);
        ++cFreq[c];
        if (codes.size() >= kBlockCodes) SendBlock();
    }
    void EmitMatch(int len, unsigned off)
    {
        const auto c = static_cast<std::uint16_t>(len - kThreshold + 256);
        codes.push_back(c);
        offsets.push_back(static_cast<std::uint16_t>(off));
        ++cFreq[c];
        // Just the bit length of the offset gets a Huffman code; SendBlock writes the remaining
        // bits plainly.
        ++pFreq[static_cast<std::size_t>(BitLength(off))];
        if (codes.size() >= kBlockCodes) SendBlock();
    }

    // Encodes what can be encoded; with final everything left.
    void Encode(bool final)
    {
        // The extra 1 in the loop condition is for the lazy look at pos + 1, which may also need
        // 256 bytes ahead.
        const std::uint64_t avail = Available();
        // Keep a full match ahead unless the input has ended.
        while (pos < avail && (final || pos + kMaxMatch + 1 < avail)) {
            int len;
            unsigned off = 0;
            if (haveNext) {
                // The step that stored this match already inserted the positions below pos. It may
                // have run in an earlier Feed; the offset is a distance, so a Slide in between
                // does not change it.
                len = nextLen;
                off = nextOff;
                haveNext = false;
            } else {
                InsertUpTo(pos);
                len = FindMatch(pos, off);
            }
            // A short match is weighed against one starting a byte later. With length 4 here and 6
            // there, this byte goes out as a literal and the 6 is kept for the next round, where
            // it may in turn lose to a longer one.
            if (len && len < kLazyBelow && pos + 1 < avail) {
                InsertUpTo(pos + 1);
                unsigned off2 = 0;
                const int len2 = FindMatch(pos + 1, off2);
                if (len2 > len) {
                    EmitLiteral(At(pos));
                    ++pos;
                    haveNext = true;
                    nextLen = len2;
                    nextOff = off2;
                    continue;
                }
            }
            if (len) {
                EmitMatch(len, off);
                pos += static_cast<std::uint64_t>(len);
            } else {
                EmitLiteral(At(pos));
                ++pos;
            }
            // Positions inside the match are added too, so later data can match from the middle of
            // it.
            InsertUpTo(pos);
        }
    }

    void Slide()
    {
        // Keep the window behind the position and what is not encoded yet.
        const std::uint64_t keepFrom = std::min(pos, inserted) > static_cast<std::uint64_t>(kWindow)
                                           ? std::min(pos, inserted) - kWindow
                                           : 0;
        // Feed slides a full buffer after Encode has left at most 257 bytes unencoded, so at most
        // 8192 + 257 = 8449 bytes stay and there is room again. head and prev need no change, as
        // they hold absolute positions and FindMatch stops at base.
        if (keepFrom <= base) return;
        const auto drop = static_cast<std::size_t>(keepFrom - base);
        std::memmove(buf.data(), buf.data() + drop, end - drop);
        end -= drop;
        base = keepFrom;
    }

    void WritePtLen(const std::vector<std::uint8_t>& len, int nbit, int special)
    {
        int n = static_cast<int>(len.size());
        while (n > 0 && len[static_cast<std::size_t>(n) - 1] == 0) --n;
        PutBits(nbit, static_cast<unsigned>(n));
        int i = 0;
        while (i < n) {
            // Lengths up to 6 take 3 bits; longer ones are a row of ones closed by a zero: 7 is
            // 1110 and 8 is 11110.
            const int k = len[static_cast<std::size_t>(i++)];
            if (k <= 6) PutBits(3, static_cast<unsigned>(k));
            else PutBits(k - 3, (1u << (k - 3)) - 2);
            // After the third length, 2 bits tell how many of the next three are zero and skipped:
            // if entries 3 and 4 are zero and 5 is not, i becomes 5 and 2 is written. With special
            // = -1 this never applies.
            if (i == special) {
                while (i < 6 && len[static_cast<std::size_t>(i)] == 0) ++i;
                PutBits(2, static_cast<unsigned>((i - 3) & 3));
            }
        }
    }

    // The runs of zero lengths in the C table, as codes 0-2 of the T table.
    template <class F>
    static void WalkCLen(const std::vector<std::uint8_t>& cLen, F&& f)
    {
        // Trailing zeros are left out. f gets each non-zero length with count 0, and each run of
        // zeros as one call with its size.
        int n = kNC;
        while (n > 0 && cLen[static_cast<std::size_t>(n) - 1] == 0) --n;
        int i = 0;
        while (i < n) {
            const int k = cLen[static_cast<std::size_t>(i++)];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen[static_cast<std::size_t>(i)] == 0) { ++i; ++count; }
                f(k, count);
            } else {
                f(k, 0);
            }
        }
    }

    void SendBlock()
    {
        if (codes.empty()) return;
        std::vector<std::uint8_t> cLen, tLen, pLen;
        std::vector<std::uint16_t> cCode, tCode, pCode;
        int cSingle = 0, tSingle = 0, pSingle = 0;
        // The order is fixed by what a decoder needs next: token count, T table, C table written
        // with it, offset table, then the tokens.
        PutBits(16, static_cast<unsigned>(codes.size()));
        if (MakeLengths(cFreq, cLen, cSingle)) {
            MakeCodes(cLen, cCode);
            std::vector<std::uint32_t> tFreq(kNT, 0);
            int cTableLen = kNC;
            while (cTableLen > 0 && cLen[static_cast<std::size_t>(cTableLen) - 1] == 0) --cTableLen;
            // This pass counts the T symbols and the later one writes them, so both must split
            // runs alike. One or two zeros are symbol 0 each, 3 to 18 are symbol 1 with 4 bits, 20
            // and more symbol 2 with 9 bits; 19 fits neither and becomes 1 + 18. A length k is
            // symbol k + 2.
            WalkCLen(cLen, [&](int k, int count) {
                if (k != 0) { ++tFreq[static_cast<std::size_t>(k) + 2]; return; }
                if (count <= 2) tFreq[0] += static_cast<std::uint32_t>(count);
                else if (count <= 18) ++tFreq[1];
                else if (count == 19) { ++tFreq[0]; ++tFreq[1]; }
                else ++tFreq[2];
            });
            if (MakeLengths(tFreq, tLen, tSingle)) {
                MakeCodes(tLen, tCode);
                WritePtLen(tLen, kTBits, 3);
            } else {
                // A lone T symbol is sent as count 0 and its number, and putT then writes nothing.
                // Literals 0 and 1 with length 1 each, for example, need just symbol 3.
                tLen.assign(kNT, 0);
                tCode.assign(kNT, 0);
                PutBits(kTBits, 0);
                PutBits(kTBits, static_cast<unsigned>(tSingle));
            }
            auto putT = [&](int sym) {
                if (tLen[static_cast<std::size_t>(sym)]) PutBits(tLen[static_cast<std::size_t>(sym)], tCode[static_cast<std::size_t>(sym)]);
            };
            PutBits(kCBits, static_cast<unsigned>(cTableLen));
            WalkCLen(cLen, [&](int k, int count) {
                if (k != 0) { putT(k + 2); return; }
                if (count <= 2) { for (int j = 0; j < count; ++j) putT(0); }
                else if (count <= 18) { putT(1); PutBits(4, static_cast<unsigned>(count - 3)); }
                else if (count == 19) { putT(0); putT(1); PutBits(4, 15); }
                else { putT(2); PutBits(kCBits, static_cast<unsigned>(count - 20)); }
            });
        } else {
            // The block repeats one code, so both tables are sent as count 0 plus a symbol and the
            // code itself takes no bits per token.
            cLen.assign(kNC, 0);
            cCode.assign(kNC, 0);
            PutBits(kTBits, 0);
            PutBits(kTBits, 0);
            PutBits(kCBits, 0);
            PutBits(kCBits, static_cast<unsigned>(cSingle));
        }
        if (MakeLengths(pFreq, pLen, pSingle)) {
            MakeCodes(pLen, pCode);
            WritePtLen(pLen, kPBits, -1);
        } else {
            // Also the case of a block without matches, where pSingle is 0.
            pLen.assign(kNP, 0);
            pCode.assign(kNP, 0);
            PutBits(kPBits, 0);
            PutBits(kPBits, static_cast<unsigned>(pSingle));
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const unsigned c = codes[i];
            if (cLen[c]) PutBits(cLen[c], cCode[c]);
            if (c >= 256) {
                const unsigned off = offsets[i];
                const int b = BitLength(off);
                if (pLen[static_cast<std::size_t>(b)]) PutBits(pLen[static_cast<std::size_t>(b)], pCode[static_cast<std::size_t>(b)]);
                // The top bit follows from the bit length and is left out: offset 5 (101) is
                // symbol 3 followed by 01, while 0 and 1 need no extra bits.
                if (b > 1) PutBits(b - 1, off & ((1u << (b - 1)) - 1));
            }
        }
        codes.clear();
        offsets.clear();
        std::fill(cFreq.begin(), cFreq.end(), 0);
        std::fill(pFreq.begin(), pFreq.end(), 0);
    }
};

Lh5Encoder::Lh5Encoder(std::function<bool(std::string_view)> sink) : impl_(std::make_unique<Impl>())
{
    impl_->sink = std::move(sink);
    impl_->codes.reserve(kBlockCodes);
    impl_->offsets.reserve(kBlockCodes);
}

Lh5Encoder::~Lh5Encoder() = default;

// Takes pieces of any size. After the sink has refused output it returns false and ignores further
// data.
bool Lh5Encoder::Feed(std::string_view data)
{
    Impl& m = *impl_;
    while (!data.empty() && !m.failed) {
        if (m.end == m.buf.size()) m.Slide();
        const std::size_t room = m.buf.size() - m.end;
        const std::size_t take = std::min(room, data.size());
        std::memcpy(m.buf.data() + m.end, data.data(), take);
        m.end += take;
        data.remove_prefix(take);
        m.Encode(false);
    }
    return !m.failed;
}

bool Lh5Encoder::Finish()
{
    Impl& m = *impl_;
    m.Encode(true);
    m.SendBlock();
    // Fills the last byte with zero bits, since FlushOut passes on whole bytes only.
    if (m.bitCount > 0) m.PutBits(8 - m.bitCount, 0);
    m.FlushOut();
    return !m.failed;
}

// Counts whole bytes still waiting in out, but not the bits in bitBuf, so the total is final only
// after Finish.
std::uint64_t Lh5Encoder::CompressedBytes() const { return impl_->outBytes + impl_->out.size(); }

}  // namespace platform::lha
