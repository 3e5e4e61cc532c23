#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorix::elvarin {

// Starts the setup program with administrator rights and waits until it has
// ended. Returns the system's error text when it could not be started (the
// rights refused included); the setup program's own exit status is not
// looked at.
class SetupStarter {
  public:
    virtual ~SetupStarter() = default;
    virtual std::optional<std::string> Start(const std::string& program,
                                             const std::vector<std::string>& args) = 0;
    // The environment the setup program runs with ("NAME=value" entries).
    // The parameter file goes to the temporary folder it names, which is
    // where the setup program looks, whatever this program's own is.
    virtual std::vector<std::string> SetupEnvironment() const = 0;
};

// The environment pkexec gives the program it starts, from the caller's:
// of the caller's variables only the shell, language and terminal ones; the
// target user's (root's) names and home, a fixed PATH and PKEXEC_UID.
// Nothing else of the caller's, so no TMPDIR.
std::vector<std::string> PkexecEnvironment(const char* const* callerEnvironment);

// This process's environment as entries.
std::vector<std::string> OwnEnvironment();

// The value of `name` in `environment`; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            const std::string& name);

// The real starter: runs `elevation` (pkexec) with the program and its
// arguments as separate arguments, never through a shell, and waits for it:
// pkexec serves no caller that has ended, and its exit status is the only
// word of a refusal. pkexec's 126 and 127 are failed starts; a setup program
// that ends with one of these itself is taken for one too. `environment` is
// the setup program's: with an elevation, which makes it, it says what that
// will be (PkexecEnvironment); an empty `elevation` starts the program itself,
// as the current user, with exactly this environment.
class SpawnSetupStarter final : public SetupStarter {
  public:
    SpawnSetupStarter(std::vector<std::string> elevation, std::vector<std::string> environment)
        : elevation_(std::move(elevation)), environment_(std::move(environment)) {}
    std::optional<std::string> Start(const std::string& program,
                                     const std::vector<std::string>& args) override;
    std::vector<std::string> SetupEnvironment() const override { return environment_; }

  private:
    std::vector<std::string> elevation_;
    std::vector<std::string> environment_;
};

// pkexec at its fixed place, so no search path chooses what runs elevated.
inline constexpr const char* kPkexec = "/usr/bin/pkexec";

// pkexec's exit status when the person dismissed the authentication dialog,
// and when the caller is not authorised, no authentication agent or polkit
// answers, or the program could not be started.
inline constexpr int kPkexecDismissed = 126;
inline constexpr int kPkexecNotAuthorized = 127;

}  // namespace quorix::elvarin
