/*
 * Each variable's value is remembered only on the first set or unset of that name. The destructor
 * writes every remembered value back, or removes the variable if it was absent. Because later
 * calls never overwrite what was saved, the environment comes back to its state before the test,
 * however many changes the test makes.
 */
#pragma once
// Sets or clears environment variables for one test and restores them afterwards.

#include <QByteArray>
#include <map>
#include <optional>
#include <string>

namespace orv::testing {

class EnvironmentGuard {
  public:
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }
    void set(const char* name, const QByteArray& value) {
        save(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        save(name);
        qunsetenv(name);
    }

  private:
    void save(const char* name) {
        if (saved_.count(name)) return;
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                       : std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> saved_;
};

}  // namespace orv::testing
