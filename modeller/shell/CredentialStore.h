#pragma once
// Where the remembered database password lives: the desktop's per-user
// protected credential store, never the options file, the run log or a trace.
// Without an installed store a password is simply not kept.

#include <map>
#include <optional>
#include <string>

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual bool store(const std::string& entry, const std::string& secret) = 0;
    virtual std::optional<std::string> lookup(const std::string& entry) = 0;
    virtual bool remove(const std::string& entry) = 0;
};

// The entry the database password is kept under.
inline constexpr const char* databasePasswordEntry = "vandrel database password";

// The store in use, or null (nothing is kept). Not owned.
CredentialStore* credentialStore();
// Installs a store (null: none); answers the previous one.
CredentialStore* setCredentialStore(CredentialStore* store);

// Keeps secrets in memory for the life of the object (tests, hosts without a desktop store).
class InMemoryCredentialStore final : public CredentialStore {
public:
    bool store(const std::string& entry, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& entry) override;
    bool remove(const std::string& entry) override;
    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};

// The desktop's Secret Service through libsecret; null when the program was
// built without it. The store answers false when no service is running.
CredentialStore* desktopCredentialStore();
