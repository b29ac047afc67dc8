/*
 * Hashes through bcrypt.dll functions looked up at run time, so the program does not import that
 * library. The constructor opens the algorithm and a hash object, Add feeds it piece by piece, and
 * Hex finishes it. A failed call throws nothing: its message is kept in error_, after which Add
 * does nothing and Hex returns an empty string.
 */
#include "holvane_check/Sha256.h"

#include "holvane_check/SystemLibrary.h"
// windows.h first
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

namespace holvane_check {

namespace {

using OpenAlgorithm = NTSTATUS WINAPI(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseAlgorithm = NTSTATUS WINAPI(BCRYPT_ALG_HANDLE, ULONG);
using CreateHash = NTSTATUS WINAPI(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR,
                                   ULONG, ULONG);
using HashData = NTSTATUS WINAPI(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishHash = NTSTATUS WINAPI(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using DestroyHash = NTSTATUS WINAPI(BCRYPT_HASH_HANDLE);

// Each pointer is null when the library or that function is missing, so Complete must hold before
// one is called.
struct Bcrypt {
    OpenAlgorithm* open =
        SystemFunction<OpenAlgorithm>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
    CloseAlgorithm* close =
        SystemFunction<CloseAlgorithm>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider");
    CreateHash* create = SystemFunction<CreateHash>(L"bcrypt.dll", "BCryptCreateHash");
    HashData* data = SystemFunction<HashData>(L"bcrypt.dll", "BCryptHashData");
    FinishHash* finish = SystemFunction<FinishHash>(L"bcrypt.dll", "BCryptFinishHash");
    DestroyHash* destroy = SystemFunction<DestroyHash>(L"bcrypt.dll", "BCryptDestroyHash");

    bool Complete() const { return open && close && create && data && finish && destroy; }
};

// Looked up once, on first use, and shared by all Sha256 objects.
const Bcrypt& Functions() {
    static const Bcrypt functions;
    return functions;
}

constexpr ULONG kDigestSize = 32;

}  // namespace

Sha256::Sha256() {
    const Bcrypt& bcrypt = Functions();
    if (!bcrypt.Complete()) {
        error_ = "Windows' cryptography library (bcrypt.dll in System32) is missing";
        return;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (const NTSTATUS status = bcrypt.open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        !BCRYPT_SUCCESS(status)) {
        Fail("BCryptOpenAlgorithmProvider", status);
        return;
    }
    // Kept before the hash is created, so that the destructor closes the provider even if
    // BCryptCreateHash fails.
    algorithm_ = algorithm;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (const NTSTATUS status = bcrypt.create(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
        !BCRYPT_SUCCESS(status)) {
        Fail("BCryptCreateHash", status);
        return;
    }
    hash_ = hash;
}

Sha256::~Sha256() {
    // The hash goes before the provider it was created from. A handle that is not null means the
    // constructor found Complete true, so these pointers can be called.
    if (hash_ != nullptr) {
        Functions().destroy(hash_);
    }
    if (algorithm_ != nullptr) {
        Functions().close(algorithm_, 0);
    }
}

void Sha256::Fail(const char* call, long status) {
    char text[96];
    // The %lX format takes an unsigned long: a status of -1073741816 prints as 0xC0000008.
    std::snprintf(text, sizeof text, "%s failed (status 0x%08lX)", call,
                  static_cast<unsigned long>(status));
    error_ = text;
}

void Sha256::Add(std::span<const std::uint8_t> bytes) {
    // ULONG counts the bytes of one call.
    constexpr std::size_t kPiece = 1u << 30;
    // With 2560 MB the pieces are 1024, 1024 and 512 MB; a failure sets error_, which ends the
    // loop before the next piece.
    while (hash_ != nullptr && error_.empty() && !bytes.empty()) {
        const std::span<const std::uint8_t> piece = bytes.first(std::min(bytes.size(), kPiece));
        if (const NTSTATUS status = Functions().data(hash_, const_cast<PUCHAR>(piece.data()),
                                                     static_cast<ULONG>(piece.size()), 0);
            !BCRYPT_SUCCESS(status)) {
            Fail("BCryptHashData", status);
        }
        bytes = bytes.subspan(piece.size());
    }
}

std::string Sha256::Hex() {
    UCHAR digest[kDigestSize] = {};
    if (hash_ == nullptr || !error_.empty()) {
        return {};
    }
    if (const NTSTATUS status = Functions().finish(hash_, digest, kDigestSize, 0);
        !BCRYPT_SUCCESS(status)) {
        Fail("BCryptFinishHash", status);
        return {};
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const UCHAR byte : digest) {
        // High half first, then low: 0x3A becomes 3 then a, so 32 bytes give 64 digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace holvane_check
