// A language server client for tests: runs orthova-lsp as a child with its
// standard input and output on pipes (standard error to a file), writes raw
// bytes or framed JSON, and reads framed messages with a time limit.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct lsp_client {
  int pid = -1;
  int to_server = -1;
  int from_server = -1;
  std::string received;  // bytes read, not yet taken as a message
  std::string log_path;  // the server's standard error
  int next_id = 1;

  lsp_client() = default;
  lsp_client(const lsp_client&) = delete;
  lsp_client& operator=(const lsp_client&) = delete;
  ~lsp_client();

  // env entries are "NAME=value", added to the environment.
  bool start(const std::string& program, const std::vector<std::string>& env, const std::string& log_path);
  bool write_raw(const std::string& bytes);
  bool send(const nlohmann::json& message);
  // Sends a request; its id.
  int request(const std::string& method, const nlohmann::json& params);
  void notify(const std::string& method, const nlohmann::json& params);
  // The next message within timeout_ms; a discarded value on timeout or
  // when the server closed its output.
  nlohmann::json read(int timeout_ms = 20000);
  // Reads until the response to id (other messages are kept in skipped).
  nlohmann::json response(int id, int timeout_ms = 20000);
  // Reads until a message with this method (others kept in skipped).
  nlohmann::json notification(const std::string& method, int timeout_ms = 20000);
  std::vector<nlohmann::json> skipped;
  // initialize (with params merged in) and initialized; the result.
  nlohmann::json initialize(const nlohmann::json& params = nlohmann::json::object());
  void close_input();
  void close_output();
  // The exit status within timeout_ms, or -1 (the child is then killed).
  int wait_exit(int timeout_ms = 20000);
};
