/*
 * Makes the small decisions around creating a model: which backend to use, whether a GPU trial
 * reply is usable, and how the model's path or link is named. A tentative GPU choice is followed
 * by a trial whose reply is judged here. Once MarkGpuUnusable is called, GpuProvedUnusable reports
 * it, and passing that into ChooseMainBackend turns later automatic choices to the CPU. That flag
 * and the link counter are the only state, both atomic and shared by the process.
 */
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"

#include <atomic>
#include <cstdio>

namespace on_device_model::kestrel {

namespace {

constexpr std::string_view kLinkExtension = ".litertlm";
constexpr std::string_view kExtendedLengthPrefix = "\\\\?\\";
constexpr std::string_view kPad = "<pad>";
constexpr size_t kSmokeTestLogBytes = 60;

std::atomic<uint32_t> g_gpu_unusable{0};
std::atomic<uint32_t> g_link_counter{0};

bool IsSmokeTestSpace(char c) {
  return c == '\t' || c == '\v' || c == '\f' || c == ' ' || c == '\n' ||
         c == '\r';
}

}  // namespace

MainBackendChoice ChooseMainBackend(bool gpu_switch,
                                    bool gpu_auto_switch,
                                    bool gpu_proved_unusable) {
  MainBackendChoice choice;
  // The forcing switch wins over everything, even a recorded GPU failure, and its choice is not
  // tentative.
  if (gpu_switch) {
    choice.backend = "gpu";
    choice.log_line = std::string("[kestrel-grammar] GPU backend forced (--") +
                      kGpuSwitch + ").";
    return choice;
  }
  if (!gpu_auto_switch) {
    choice.backend = "cpu";
    return choice;
  }
  if (gpu_proved_unusable) {
    choice.backend = "cpu";
    choice.log_line =
        "[kestrel-local-ai] GPU previously proved unusable this process; "
        "using CPU backend.";
    return choice;
  }
  choice.backend = "gpu";
  choice.tentative = true;
  choice.log_line = std::string("[kestrel-grammar] GPU backend tentative (--") +
                    kGpuAutoSwitch + "); will smoke-test.";
  return choice;
}

std::string ChooseVisionAudioBackend(bool multimodal_switch) {
  return multimodal_switch ? "cpu" : "";
}

// "ok" and "12345" pass. Blank or pad-only replies fail, as do "!!!!" for repeating one character
// and "123456" for having six characters but no letter.
bool GpuSmokeTestReplyPasses(std::string_view reply) {
  std::string compact;
  for (char c : reply) {
    if (!IsSmokeTestSpace(c)) {
      compact.push_back(c);
    }
  }
  if (compact.empty()) {
    return false;
  }
  std::string without_pads;
  for (size_t i = 0; i < compact.size();) {
    if (std::string_view(compact).substr(i, kPad.size()) == kPad) {
      i += kPad.size();
    } else {
      without_pads.push_back(compact[i++]);
    }
  }
  if (without_pads.empty()) {
    return false;
  }
  if (compact.size() >= 4 &&
      compact.find_first_not_of(compact[0]) == std::string::npos) {
    return false;
  }
  if (compact.size() >= 6) {
    bool has_letter = false;
    for (char c : compact) {
      unsigned char b = static_cast<unsigned char>(c);
      // Bytes from 0x80 up belong to non-ASCII UTF-8 characters and count as letters, so replies
      // in other scripts pass.
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80) {
        has_letter = true;
        break;
      }
    }
    if (!has_letter) {
      return false;
    }
  }
  return true;
}

std::string GpuSmokeTestLogLine(bool passed, std::string_view reply) {
  std::string line = "[kestrel-local-ai] GPU smoke-test ";
  line += passed ? "passed" : "FAILED -> falling back to CPU";
  line += ": ";
  line += reply.substr(0, kSmokeTestLogBytes);
  return line;
}

bool GpuProvedUnusable() {
  // Relaxed order is enough because the flag guards no other data.
  return g_gpu_unusable.load(std::memory_order_relaxed) == 1;
}

void MarkGpuUnusable() {
  g_gpu_unusable.exchange(1);
}

bool ModelPathNeedsLink(std::string_view path) {
  return !path.ends_with(kLinkExtension);
}

std::string ModelLinkName(uint32_t process_id, uint32_t n) {
  // The longest name is 22 + 11 + 1 + 10 + 9 = 53 characters, so 80 bytes hold it with the
  // terminator.
  char name[80];
  std::snprintf(name, sizeof(name), "kestrel_grammar_model_%d_%u.litertlm",
                static_cast<int>(process_id), static_cast<unsigned>(n));
  return name;
}

uint32_t NextModelLinkNumber() {
  // fetch_add returns the value before the increment, so numbering starts at 0 and concurrent
  // callers get different numbers.
  return g_link_counter.fetch_add(1);
}

std::string StripExtendedLengthPrefix(std::string path) {
  if (std::string_view(path).starts_with(kExtendedLengthPrefix)) {
    path.erase(0, kExtendedLengthPrefix.size());
  }
  return path;
}

namespace internal {

void ResetModelCreationStateForTesting() {
  g_gpu_unusable.store(0);
  g_link_counter.store(0);
}

}  // namespace internal

}  // namespace on_device_model::kestrel
