// SHA-256 fingerprints, from the system's cryptography library (which uses the processor's SHA
// instructions where it has them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Lower-case hexadecimal, 64 characters.
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);
