/*
 * Checks the text scrambler by encoding and decoding through one struct, TEasyEncodeInfo, which
 * carries key, lengths and both texts. The Encode and Decode helpers fill the input side, make the
 * call and hand back the other text, so most tests are plain comparisons of strings. The tests fix
 * the shift rule, the padding, and where a text is cut off.
 */
#include "db/common/scrambler.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// A targetLen of 0 asks for no padding. A refused encode is reported by EXPECT_TRUE, but the
// helper still returns whatever Coded holds.
std::string Encode(const std::string& plain, const std::string& key, int targetLen)
{
    TEasyEncodeInfo info;
    info.Key = key;
    info.Plain = plain;
    info.OrigLen = static_cast<int>(plain.size());
    info.TargetLen = targetLen;
    EXPECT_TRUE(EasyEncode(info));
    return info.Coded;
}

// origLen cuts the decoded text: 3 keeps three characters, 0 gives an empty text, and -1 keeps the
// whole text with its padding.
std::string Decode(const std::string& coded, const std::string& key, int origLen)
{
    TEasyEncodeInfo info;
    info.Key = key;
    info.Coded = coded;
    info.OrigLen = origLen;
    EXPECT_TRUE(EasyDecode(info));
    return info.Plain;
}

}  // namespace

TEST(Scrambler, AlphabetIsEveryLetterAndDigitOnce)
{
    std::string sorted(EasyEncodeAlphabet);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(Scrambler, RoundTripOfLettersAndDigits)
{
    std::string plain;
    // 7 and 62 share no factor, so each run of 62 steps visits the whole alphabet; 255 characters
    // go through it four times and a bit.
    for (int i = 0; i < 255; ++i) plain += EasyEncodeAlphabet[static_cast<std::size_t>((i * 7) % 62)];
    for (const std::string key : {"abcdefg", "k", "ZZZZZZZZZZZZZZZZZZZZ", "鍵"}) {
        const std::string coded = Encode(plain, key, 255);
        EXPECT_EQ(coded.size(), 255u);
        EXPECT_NE(coded, plain);
        EXPECT_EQ(Decode(coded, key, 255), plain) << key;
        EXPECT_EQ(Decode(coded, key, -1), plain);
    }
}

TEST(Scrambler, PaddingToTheTargetLength)
{
    TEasyEncodeInfo info;
    info.Key = "secretk";
    info.Plain = "abc";
    info.OrigLen = 3;
    info.TargetLen = 8;
    EXPECT_TRUE(EasyEncode(info));
    // EasyEncode writes the padding back into Plain, so the caller's text changes too: 3
    // characters plus ABCDE make the 8 asked for.
    EXPECT_EQ(info.Plain, "abcABCDE");
    EXPECT_EQ(info.Coded.size(), 8u);
    EXPECT_EQ(Decode(info.Coded, "secretk", 3), "abc");
    EXPECT_EQ(Decode(info.Coded, "secretk", 8), "abcABCDE");
    EXPECT_EQ(Decode(info.Coded, "secretk", 0), "");
    // The filler runs A..Z and starts again.
    EXPECT_EQ(Decode(Encode("x", "q", 30), "q", -1), "xABCDEFGHIJKLMNOPQRSTUVWXYZABC");
}

TEST(Scrambler, EmptyKeyAndCharactersOutsideTheAlphabet)
{
    EXPECT_EQ(Encode("Abc123", "", 0), "Abc123");
    EXPECT_EQ(Decode("Abc123", "", 6), "Abc123");
    // Encoding stops at the first character outside the alphabet instead of skipping it: "ab-c"
    // gives 2 characters, not 3. Decoding stops the same way at the "-" below.
    EXPECT_EQ(Encode("ab-c", "key", 0).size(), 2u);
    EXPECT_EQ(Encode("ab c", "key", 0).size(), 2u);
    EXPECT_EQ(Encode("aあb", "key", 0).size(), 1u);
    EXPECT_EQ(Decode(Encode("ab", "key", 0) + "-x", "key", -1).size(), 2u);
}

TEST(Scrambler, RunningSumOfTheKey)
{
    // Each shift is the total of the key bytes used so far, the key repeating.
    const std::string key = "\x01\x02";
    // The plain text is the alphabet's first character repeated, so the index of each coded
    // character is the shift itself: 1, 1+2=3, 3+1=4, 4+2=6, 6+1=7.
    const std::string plain(5, EasyEncodeAlphabet[0]);
    const std::string coded = Encode(plain, key, 0);
    const int sums[5] = {1, 3, 4, 6, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(coded[static_cast<std::size_t>(i)], EasyEncodeAlphabet[static_cast<std::size_t>(sums[i])]);
    // Texts end at 255 characters and at a zero.
    EXPECT_EQ(Encode(std::string(300, 'a'), "k", 0).size(), 255u);
    // The explicit length 5 keeps the zero inside the string; built from the bare literal it would
    // already end after "ab".
    EXPECT_EQ(Encode(std::string("ab\0cd", 5), "k", 0).size(), 2u);

    // Each field starts with a value of its own, so a field the reset forgets shows up. The key
    // has to survive it.
    TEasyEncodeInfo info;
    info.Key = "keep";
    info.TargetLen = 5;
    info.OrigLen = 2;
    info.Plain = "p";
    info.Coded = "c";
    InitEasyEncodeInfo(info);
    EXPECT_EQ(info.TargetLen, 0);
    EXPECT_EQ(info.OrigLen, 0);
    EXPECT_EQ(info.Plain, "");
    EXPECT_EQ(info.Coded, "");
    EXPECT_EQ(info.Key, "keep");
}
