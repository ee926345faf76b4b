/*
 * Runs a small accept loop on its own thread, one connection at a time. The constructor binds and
 * listens before it starts the thread, so a client can connect as soon as the object exists. The
 * loop stores the request line under a mutex, which lastRequestLine reads from the test's thread.
 * The destructor raises stop_, joins the thread and only then closes the listening socket.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace sorvex::test {

namespace {

int listenLocal(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, read back below with getsockname.
  a.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen");
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer(int status, std::string body, bool silent)
    : status_(status), body_(std::move(body)), silent_(silent) {
  listenFd_ = listenLocal(port_);
  thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
}

std::string LocalHttpServer::lastRequestLine() const {
  std::lock_guard lock(mu_);
  return lastRequestLine_;
}

void LocalHttpServer::serve() {
  std::vector<int> held;  // connections a silent server keeps open
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Waits at most 50 ms, so that stop_ is noticed without a client.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::string request;
    char buf[4096];
    // Reads up to the blank line that ends the headers; two seconds of silence also end it.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 2000) <= 0) break;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard lock(mu_);
      // Without a line break, find gives npos and the whole text is kept.
      lastRequestLine_ = request.substr(0, request.find("\r\n"));
    }
    if (silent_) {
      // Stays open, so the client waits instead of seeing a closed connection.
      held.push_back(fd);
      continue;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(status_) + " " + reason(status_) +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
  for (int fd : held) ::close(fd);
}

// Lets the system pick a port, then closes the socket and returns the number.
int ClosedLocalPort() {
  int port = 0;
  int fd = listenLocal(port);
  ::close(fd);
  return port;
}

}  // namespace sorvex::test
