// SHA-256, for fingerprints of cover pictures in reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256Digest {
    std::uint8_t bytes[32];
};

Sha256Digest Sha256(const std::uint8_t* data, std::size_t size);
// Lower-case hexadecimal, 64 characters.
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);
