#pragma once
// Everything quillpick prints on standard output: the two response records, the permission
// answer, and the two permission commands. Each printed object is one line, flushed at once.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

struct SuccessResponse {
  const bool success = true;
  std::optional<std::string> text = std::nullopt;
  std::string method = {};
  std::optional<std::string> html = std::nullopt;
  std::optional<std::vector<std::string>> file_paths = std::nullopt;
};

struct ErrorResponse {
  const bool success = false;
  std::string error = {};
};

std::string encodeResponse(const SuccessResponse& response);
std::string encodeResponse(const ErrorResponse& response);
// {"success":true,"granted":...}
std::string encodePermissionAnswer(bool granted);

void outputSuccess(std::FILE* out, std::optional<std::string> text, std::string method,
                   std::optional<std::string> html,
                   std::optional<std::vector<std::string>> filePaths);
void outputError(std::FILE* out, std::string_view message);

void checkAccessibility(Platform& platform, std::FILE* out);
void requestAccessibility(Platform& platform, std::FILE* out);

}  // namespace quillpick
