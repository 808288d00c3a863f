#pragma once

#include <string>

// Ed25519 signatures. Public keys travel as 64 hex characters (the raw
// 32-byte key), signatures as their raw 64 bytes.
struct SigningKeyPair {
    std::string privateKey;  // raw 32 bytes
    std::string publicKeyHex;
};

SigningKeyPair generateSigningKeyPair();
// "" when the key is unusable.
std::string signMessage(const std::string& privateKey, const std::string& message);
bool verifySignature(const std::string& publicKeyHex, const std::string& message,
                     const std::string& signature);
