#ifndef BASE_TEST_TEST_PROCESS_SETUP_H_
#define BASE_TEST_TEST_PROCESS_SETUP_H_

namespace base::test {

// What every test binary's main does before anything else: on Windows a
// crash in a test (a failed check among them) ends the process at once
// with the exception's code as its exit code, with no error dialog and no
// debugger under Wine. A death test's child ends the same way.
void SetUpTestProcess();

}  // namespace base::test

#endif  // BASE_TEST_TEST_PROCESS_SETUP_H_
