/*
 * Writes a throwaway self-signed certificate and key to disk, and runs an HTTP or HTTPS server on
 * a loopback port. Start binds the port, then gives the listen loop to one thread and the lifetime
 * limit to a second. Stop raises a flag under the mutex, wakes the second thread and joins both.
 * The port is known only once Start has bound it, so Url makes a usable address only after that.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace testsupport {

TestCertificate TestCertificate::Make(const std::string& dir) {
    TestCertificate out;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Both free functions accept null, so one branch covers a failure of either allocation.
    if (!key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        return out;
    }
    // X.509 counts versions from zero, so 2 means v3, the version that allows the extensions added
    // below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equal to subject makes the certificate self-signed. The name is copied, so its entry
    // has to be added before this call.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against this extension. X509_add_ext stores a copy, so the
    // original is freed here.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) {
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
    }
    if (X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE")) {
        X509_add_ext(cert, bc, -1);
        X509_EXTENSION_free(bc);
    }
    // Signing comes last because the signature covers every field and extension set above.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    std::filesystem::create_directories(dir);
    const std::string certFile = dir + "/loopback-cert.pem";
    const std::string keyFile = dir + "/loopback-key.pem";
    if (ok) {
        FILE* f = std::fopen(certFile.c_str(), "wb");
        ok = f && PEM_write_X509(f, cert) == 1;
        if (f) std::fclose(f);
    }
    if (ok) {
        FILE* f = std::fopen(keyFile.c_str(), "wb");
        ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (f) std::fclose(f);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    // The names are filled in only when signing and both writes succeeded, so a caller can test
    // either one for empty.
    if (ok) {
        out.certFile = certFile;
        out.keyFile = keyFile;
    }
    return out;
}

LoopbackServer::LoopbackServer(double maxLifetimeSeconds)
    : server_(std::make_unique<httplib::Server>()), lifetime_(maxLifetimeSeconds) {}

LoopbackServer::LoopbackServer(const TestCertificate& cert, double maxLifetimeSeconds)
    : server_(std::make_unique<httplib::SSLServer>(cert.certFile.c_str(), cert.keyFile.c_str())),
      https_(true),
      lifetime_(maxLifetimeSeconds) {}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
    // An SSL server whose certificate or key did not load is not valid, which includes the empty
    // names of a failed Make.
    if (!server_->is_valid()) return false;
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    // One request per connection: a client's idle keep-alive connection would otherwise hold
    // a worker (and Stop) for the whole keep-alive time.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    watchdog_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        // The wait returns the value of stopping_, so false means the lifetime ran out before Stop
        // was called.
        if (!stopped_.wait_for(lock, std::chrono::duration<double>(lifetime_), [this] { return stopping_; }))
            server_->stop();
    });
    // Serving once the listen loop runs; the socket already accepts into its backlog.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return server_->is_running();
}

void LoopbackServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // Joined before the stop below, so the two threads do not call stop on the server at the same
    // time.
    if (watchdog_.joinable()) watchdog_.join();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

int UnusedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into addr. If
    // any call fails, the result is 1.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace testsupport
