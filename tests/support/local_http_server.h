#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests of outside services: it
// answers every request with the reply it was given, or never answers.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace sorvex::test {

class LocalHttpServer {
 public:
  // Serves "HTTP/1.1 <status>" with the body; silent servers accept the
  // connection and never reply.
  LocalHttpServer(int status, std::string body, bool silent = false);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The request line of the last request ("GET /path HTTP/1.1").
  std::string lastRequestLine() const;

 private:
  void serve();
  int listenFd_ = -1;
  int port_ = 0;
  int status_;
  std::string body_;
  bool silent_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::string lastRequestLine_;
  std::thread thread_;
};

// A port on 127.0.0.1 on which nobody listens.
int ClosedLocalPort();

}  // namespace sorvex::test
