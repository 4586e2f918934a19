#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace doraviz {

// Runs `operation(i)` for every i in [0, count), each on a thread of its own, and returns when
// all have ended, with their results in index order. The runner itself shares nothing between
// the operations: each result has a slot of its own, written by its thread alone and read only
// after the join. `operation` is called from several threads at once, so whatever it reaches
// must be either its own (one port, one file, one reporter) or safe to share.
//
// Should the system refuse a thread, that operation runs on the calling thread instead, still
// alongside the others. An exception thrown by an operation reaches the caller after the join.
template <typename Operation>
auto RunAtOnce(size_t count, const Operation& operation)
    -> std::vector<std::invoke_result_t<const Operation&, size_t>> {
  using Result = std::invoke_result_t<const Operation&, size_t>;
  std::vector<std::optional<Result>> ends(count);
  std::vector<std::exception_ptr> errors(count);
  auto runOne = [&](size_t i) {
    try {
      ends[i].emplace(operation(i));
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };

  std::vector<std::thread> threads;
  std::vector<size_t> refused;
  threads.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(runOne, i);
    } catch (const std::system_error&) {
      refused.push_back(i);
    }
  }
  for (size_t i : refused) runOne(i);
  for (std::thread& thread : threads) thread.join();

  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  std::vector<Result> results;
  results.reserve(count);
  for (std::optional<Result>& slot : ends) results.push_back(std::move(*slot));
  return results;
}

}  // namespace doraviz
