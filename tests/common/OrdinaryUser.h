// Running a piece of a test as an ordinary user, so that file permissions apply to it as they do to a clerk.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace docreg::test {

/// Runs `body` in a child process and returns the message of the DatabaseError it threw, or "(no error)". When
/// the tests run as root (whom no file permission stops), the child first becomes the user "nobody"; the files
/// the body uses must then be reachable by that user (see openToEveryone).
std::string errorMessageAsOrdinaryUser(const std::function<void()>& body);

/// Lets every user enter `dir` and read and write `dir` and what is in it; a test then takes away what it
/// tests for.
void openToEveryone(const std::filesystem::path& dir);

} // namespace docreg::test
