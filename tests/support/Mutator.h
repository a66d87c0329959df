#pragma once
// Deterministic mutants of a seed text for the bounded fuzz tests: bytes
// flipped, removed, repeated or replaced, and tokens that parsers trip on
// put in. The same seed number gives the same mutants on every machine.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

class Mutator {
public:
    Mutator(uint32_t seed, std::vector<std::string> tokens) : m_random(seed), m_tokens(std::move(tokens)) {}

    std::string mutant(const std::string& seed)
    {
        std::string s = seed;
        const int steps = 1 + int(next(4));
        for (int i = 0; i < steps; ++i)
            mutate(s);
        return s;
    }

private:
    uint32_t next(uint32_t bound) { return bound == 0 ? 0 : uint32_t(m_random() % bound); }

    void mutate(std::string& s)
    {
        const size_t at = next(uint32_t(s.size() + 1));
        switch (next(6)) {
        case 0:   // a byte changed, any value
            if (at < s.size())
                s[at] = char(next(256));
            break;
        case 1:   // a run removed
            s.erase(at, next(16));
            break;
        case 2: { // a run repeated
            const std::string run = s.substr(at, next(32));
            s.insert(at, run);
            break;
        }
        case 3:   // the text cut short
            s.resize(at);
            break;
        default:  // a token put in
            s.insert(at, m_tokens[next(uint32_t(m_tokens.size()))]);
            break;
        }
    }

    std::mt19937 m_random;
    std::vector<std::string> m_tokens;
};

} // namespace testsupport
