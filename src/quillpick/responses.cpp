#include "quillpick/responses.h"

#include "quillpick/diagnostics.h"
#include "quillpick/json_writer.h"

namespace quillpick {
namespace {

// The line goes out in one write and is flushed, so it is complete even when the process exits
// right afterwards.
void printLine(std::FILE* out, const std::string& json) {
  std::string line = json;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

std::string encodeResponse(const SuccessResponse& response) {
  JsonObjectWriter json;
  json.add("success", response.success);
  if (response.text) json.add("text", *response.text);
  json.add("method", response.method);
  if (response.html) json.add("html", *response.html);
  if (response.file_paths) json.add("file_paths", *response.file_paths);
  return json.finish();
}

std::string encodeResponse(const ErrorResponse& response) {
  return JsonObjectWriter().add("success", response.success).add("error", response.error).finish();
}

std::string encodePermissionAnswer(bool granted) {
  return JsonObjectWriter().add("success", true).add("granted", granted).finish();
}

void outputSuccess(std::FILE* out, std::optional<std::string> text, std::string method,
                   std::optional<std::string> html,
                   std::optional<std::vector<std::string>> filePaths) {
  SuccessResponse response{.text = std::move(text),
                           .method = std::move(method),
                           .html = std::move(html),
                           .file_paths = std::move(filePaths)};
  printLine(out, encodeResponse(response));
}

void outputError(std::FILE* out, std::string_view message) {
  printLine(out, encodeResponse(ErrorResponse{.error = std::string(message)}));
}

void checkAccessibility(Platform& platform, std::FILE* out) {
  const bool granted = platform.accessibility().is_trusted();
  logLine(platform.system_log(), std::string("check-accessibility: ") + boolText(granted));
  printLine(out, encodePermissionAnswer(granted));
}

void requestAccessibility(Platform& platform, std::FILE* out) {
  logLine(platform.system_log(), "request-accessibility");
  const bool granted = platform.accessibility().is_trusted_with_prompt();
  logLine(platform.system_log(),
          std::string("AXIsProcessTrustedWithOptions: ") + boolText(granted));
  printLine(out, encodePermissionAnswer(granted));
}

}  // namespace quillpick
