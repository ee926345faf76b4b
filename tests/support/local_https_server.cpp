/*
 * Serves fixed replies over TLS on the loopback address, with a certificate made at start. The
 * constructor prepares the TLS context and writes the certificate to a file, so a client can be
 * told to trust it, then listens and starts the thread. That thread handles one connection at a
 * time: handshake, whole request, reply, close. The request is shared with the test through a
 * mutex, and stop_ ends each waiting loop before the destructor frees socket and context.
 */
#include "support/local_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace sorvex::test {

namespace {

// A fresh key and a self-signed certificate for 127.0.0.1, written to `pem`.
void MakeCertificate(SSL_CTX* ctx, const std::filesystem::path& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago, which tolerates small clock differences, until an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, which makes the certificate self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // Clients that check an IP address look for it in the subject alternative name.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Must follow every change to the certificate, as the signature covers its contents.
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  FILE* f = std::fopen(pem.c_str(), "wb");
  if (!f) throw std::runtime_error("certificate file");
  PEM_write_X509(f, cert);
  std::fclose(f);
  // The context holds its own references, so these can be released.
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace

LocalHttpsServer::LocalHttpsServer(int status, std::string body, bool silent)
    : status_(status), body_(std::move(body)), silent_(silent) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  MakeCertificate(ctx, certificate());
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 4) != 0)
    throw std::runtime_error("no local port");
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LocalHttpsServer::~LocalHttpsServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string LocalHttpsServer::lastRequest() const {
  std::lock_guard lock(mu_);
  return lastRequest_;
}

void LocalHttpsServer::serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Holds the first connection without a handshake until the server stops, then ends the loop.
    if (silent_) {
      while (!stop_) usleep(20000);
      close(fd);
      break;
    }
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    // After a failed handshake nothing is recorded or sent, and the loop goes on to the next
    // client.
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      // Stays npos until the headers are complete; from then on it is the full size of the
      // request.
      size_t needed = std::string::npos;
      while (needed == std::string::npos || request.size() < needed) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
        const size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && needed == std::string::npos) {
          size_t length = 0;
          const size_t at = request.find("Content-Length: ");
          if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 16));
          // With the headers ending at offset 100 and a Content-Length of 20, this is 100 + 4 + 20
          // = 124. Without that header the length is 0.
          needed = end + 4 + length;
        }
      }
      {
        std::lock_guard lock(mu_);
        lastRequest_ = request;
      }
      while (held_ && !stop_) usleep(5000);
      const std::string reply = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: text/xml\r\n" +
                                "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                                body_;
      SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }
}

}  // namespace sorvex::test
