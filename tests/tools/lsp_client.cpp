/*
 * Runs the server as a child with one pipe each way and exchanges framed JSON with it. start must
 * succeed before anything is sent; close_input and close_output each end one direction. Bytes from
 * the child gather in received until read can cut a whole message from the front. response and
 * notification both loop over read and put what they pass over in skipped, but only notification
 * searches skipped first, so responses must be asked for in the order they arrive.
 */
#include "lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using json = nlohmann::json;

lsp_client::~lsp_client() {
  close_input();
  close_output();
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

bool lsp_client::start(const std::string& program, const std::vector<std::string>& env, const std::string& log) {
  signal(SIGPIPE, SIG_IGN);
  log_path = log;
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return false;
  pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the child gets the default back and the
    // server starts with ordinary SIGPIPE handling.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    // The child must not keep in[1]: holding the write end of its own input, it would never see
    // end of file after close_input.
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    execl(program.c_str(), program.c_str(), "--stdio", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit leaves without running the parent's exit handlers or
    // flushing its copied buffers.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_server = in[1];
  from_server = out[0];
  return true;
}

bool lsp_client::write_raw(const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(to_server, bytes.data() + written, bytes.size() - written);
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool lsp_client::send(const json& message) {
  const std::string body = message.dump();
  return write_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int lsp_client::request(const std::string& method, const json& params) {
  const int id = next_id++;
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  return id;
}

void lsp_client::notify(const std::string& method, const json& params) {
  send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json lsp_client::read(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t header_end = received.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      const size_t at = received.find("Content-Length: ");
      // The name with its space is 16 characters. For "Content-Length: 2\r\n\r\n{}" header_end is
      // 17, the body starts at 21 and 23 bytes are needed. With no such header, at is npos and the
      // length counts as 0.
      const size_t length = at < header_end ? std::strtoul(received.c_str() + at + 16, nullptr, 10) : 0;
      if (received.size() >= header_end + 4 + length) {
        json message = json::parse(received.substr(header_end + 4, length), nullptr, false);
        received.erase(0, header_end + 4 + length);
        return message;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || from_server < 0) return json(json::value_t::discarded);
    pollfd p{from_server, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above ends the
    // loop.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_server, buffer, sizeof buffer);
    if (n <= 0) return json(json::value_t::discarded);
    received.append(buffer, static_cast<size_t>(n));
  }
}

json lsp_client::response(int id, int timeout_ms) {
  for (;;) {
    json m = read(timeout_ms);
    if (m.is_discarded()) return m;
    // A request from the server may carry the same id, so a message with a method is not taken as
    // the response. The time limit starts anew for each message read.
    if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
    skipped.push_back(m);
  }
}

json lsp_client::notification(const std::string& method, int timeout_ms) {
  for (size_t i = 0; i < skipped.size(); ++i)
    if (skipped[i].is_object() && skipped[i].value("method", "") == method) {
      json m = skipped[i];
      skipped.erase(skipped.begin() + static_cast<long>(i));
      return m;
    }
  for (;;) {
    json m = read(timeout_ms);
    if (m.is_discarded()) return m;
    if (m.is_object() && m.value("method", "") == method) return m;
    skipped.push_back(m);
  }
}

json lsp_client::initialize(const json& params) {
  json p = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  // update replaces whole top-level members, so a capabilities object in params takes the place of
  // the empty one.
  p.update(params);
  const json r = response(request("initialize", p));
  notify("initialized", json::object());
  return r;
}

void lsp_client::close_input() {
  if (to_server >= 0) close(to_server);
  to_server = -1;
}

void lsp_client::close_output() {
  if (from_server >= 0) close(from_server);
  from_server = -1;
}

int lsp_client::wait_exit(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (pid > 0) {
    int status;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      // Once the child is reaped its number may be reused, so pid is cleared to keep the
      // destructor from killing another process. Death by a signal gives -1, as a timeout does.
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}
