#pragma once
// A one-thread HTTPS server on 127.0.0.1 with a certificate made for the
// test run: tests of outside services trust exactly that certificate and
// get the recorded reply, or no reply at all.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace sorvex::test {

class LocalHttpsServer {
 public:
  LocalHttpsServer(int status, std::string body, bool silent = false);
  ~LocalHttpsServer();
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  std::string address(const std::string& path = "/") const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The certificate file a client must trust.
  std::filesystem::path certificate() const { return dir_ / "server.pem"; }
  // The whole last request: request line, headers and body.
  std::string lastRequest() const;
  // A slow service: once a request is read, the reply waits for release().
  void hold() { held_ = true; }
  void release() { held_ = false; }

 private:
  void serve();
  TempDir dir_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int port_ = 0;
  int status_;
  std::string body_;
  bool silent_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  mutable std::mutex mu_;
  std::string lastRequest_;
  std::thread thread_;
};

}  // namespace sorvex::test
