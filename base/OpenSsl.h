// Owning pointers for the OpenSSL objects the project holds: each is freed with its own function
// when the pointer goes.
#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace zorvan::base::openssl {

template <auto kFree>
struct FreeWith {
  template <typename T>
  void operator()(T* object) const {
    kFree(object);
  }
};

// Memory that OpenSSL handed out (OPENSSL_free is a macro, so it has a deleter of its own).
struct MemoryFree {
  void operator()(void* memory) const { OPENSSL_free(memory); }
};

using Bio = std::unique_ptr<BIO, FreeWith<&BIO_free>>;
using Certificate = std::unique_ptr<X509, FreeWith<&X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, FreeWith<&EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, FreeWith<&EVP_PKEY_CTX_free>>;
using Digest = std::unique_ptr<EVP_MD, FreeWith<&EVP_MD_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeWith<&EVP_MD_CTX_free>>;
template <typename T>
using Memory = std::unique_ptr<T, MemoryFree>;

}  // namespace zorvan::base::openssl
