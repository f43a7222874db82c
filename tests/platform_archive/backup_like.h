#pragma once
// Test data shaped like a database backup: records of text and numbers,
// runs of zeros, some noise.
#include <random>
#include <string>

namespace hxtest {

// Appends to s until it holds at least n bytes.
inline void AppendBackupLike(std::string& s, std::size_t n, std::mt19937& rng)
{
    static const char* words[] = {"SIWAKE", "KAMOKU", "売上高", "仕入高", "消費税", "RDB$RELATION", "ACCDEF1", "0000"};
    while (s.size() < n) {
        switch (rng() % 4) {
        case 0: s.append(64 + rng() % 400, '\0'); break;
        case 1:
            for (int i = 0; i < 20; ++i) s += words[rng() % 8];
            break;
        case 2:
            for (int i = 0; i < 16; ++i) s += std::to_string(rng() % 100000) + ',';
            break;
        default:
            for (unsigned i = 8 + rng() % 40; i > 0; --i) s.push_back(static_cast<char>(rng() & 0xFF));
            break;
        }
    }
}

inline std::string BackupLike(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 512);
    AppendBackupLike(s, n, rng);
    s.resize(n);
    return s;
}

}  // namespace hxtest
