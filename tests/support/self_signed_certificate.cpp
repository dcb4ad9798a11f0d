#include "tests/support/self_signed_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace kt::test {
namespace {

// Makes a unique_ptr deleter from any OpenSSL free function given as a template argument.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const noexcept {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Memory = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

void add_extension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject are the certificate itself, as a self-signed certificate needs.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension != nullptr, "extension");
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

// Memory BIO data is not NUL-terminated, so the returned length bounds the copy.
std::string drain(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

SelfSignedCertificate SelfSignedCertificate::generate(std::string_view common_name) {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509* c = certificate.get();
    // Version value 2 means X.509 v3, which the extensions below require.
    require(X509_set_version(c, 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // The certificate is valid from an hour before now until a day after.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    require(X509_set_pubkey(c, key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(c);
    std::string cn(common_name);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // The issuer is the same name as the subject, which makes the certificate self-signed.
    require(X509_set_issuer_name(c, name) == 1, "issuer");
    add_extension(c, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(c, NID_key_usage, "critical,digitalSignature,keyCertSign");
    // These names cover the loopback host that url() builds, so a client trusting this certificate
    // can verify the server by IP or by localhost.
    add_extension(c, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    require(X509_sign(c, key.get(), EVP_sha256()) > 0, "sign");

    SelfSignedCertificate out;
    Memory cert_bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_X509(cert_bio.get(), c) == 1, "certificate PEM");
    out.certificate_pem = drain(cert_bio.get());
    Memory key_bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                     nullptr) == 1,
            "key PEM");
    out.private_key_pem = drain(key_bio.get());
    return out;
}

}  // namespace kt::test
