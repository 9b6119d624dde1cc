/*
 * Keeps one observer pointer per thread and hands it the reports made on that thread; with none
 * installed, a report is dropped.
 */
#include "mojo/public/cpp/bindings/lib/validation_errors.h"

namespace mojo::internal {

namespace {
thread_local ValidationErrorObserver* g_observer = nullptr;
}  // namespace

void SetValidationErrorObserver(ValidationErrorObserver* observer) {
  g_observer = observer;
}

void ReportValidationError(const ValidationErrorReport& report) {
  if (g_observer)
    g_observer->OnValidationError(report);
}

}  // namespace mojo::internal
