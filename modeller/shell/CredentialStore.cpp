/*
 * Keeps secrets by entry name behind one interface, in memory or, when built with libsecret, in
 * the desktop's secret service. credentialStore returns the pointer last given to
 * setCredentialStore, null at the start. desktopCredentialStore only offers a store; a caller has
 * to install it before credentialStore returns it.
 */
#include "CredentialStore.h"

#ifdef VANDREL_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace {

// Not owned: replacing the pointer deletes nothing, so whoever installs a store keeps it alive
// while it is set.
CredentialStore* current = nullptr;

#ifdef VANDREL_HAVE_LIBSECRET
const SecretSchema* passwordSchema()
{
    // The schema name and the "entry" attribute are what stored items are matched by, so changing
    // either would leave existing secrets unfound. The null name ends the attribute list.
    static const SecretSchema schema = {"org.vandrel.Password",
                                        SECRET_SCHEMA_NONE,
                                        {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

class LibsecretStore final : public CredentialStore {
public:
    bool store(const std::string& entry, const std::string& secret) override
    {
        GError* error = nullptr;
        // The entry name serves both as the item's label and as the attribute that lookup and
        // remove search for. The call blocks until the service has answered.
        const gboolean ok = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, entry.c_str(),
                                                       secret.c_str(), nullptr, &error, "entry", entry.c_str(),
                                                       nullptr);
        if (error)
            g_error_free(error);
        return ok;
    }
    std::optional<std::string> lookup(const std::string& entry) override
    {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "entry", entry.c_str(), nullptr);
        if (error)
            g_error_free(error);
        // Null means no such entry or a failed call; both look the same to the caller.
        if (!secret)
            return std::nullopt;
        // Copied before libsecret's own buffer is given back with its matching free function.
        std::string value(secret);
        secret_password_free(secret);
        return value;
    }
    bool remove(const std::string& entry) override
    {
        GError* error = nullptr;
        // False when nothing matched as well as on an error.
        const gboolean ok = secret_password_clear_sync(passwordSchema(), nullptr, &error, "entry", entry.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok;
    }
};
#endif

}  // namespace

CredentialStore* credentialStore() { return current; }

CredentialStore* setCredentialStore(CredentialStore* store)
{
    CredentialStore* previous = current;
    current = store;
    return previous;
}

bool InMemoryCredentialStore::store(const std::string& entry, const std::string& secret)
{
    // A second store under the same entry replaces the first secret.
    entries_[entry] = secret;
    return true;
}

std::optional<std::string> InMemoryCredentialStore::lookup(const std::string& entry)
{
    auto it = entries_.find(entry);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

bool InMemoryCredentialStore::remove(const std::string& entry) { return entries_.erase(entry) > 0; }

CredentialStore* desktopCredentialStore()
{
#ifdef VANDREL_HAVE_LIBSECRET
    static LibsecretStore store;
    return &store;
#else
    // Built without libsecret there is no desktop store, so callers must expect null.
    return nullptr;
#endif
}
