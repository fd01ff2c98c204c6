#include "net/TokenStore.h"

#include <libsecret/secret.h>

namespace vidar {

namespace {

const SecretSchema* sessionSchema()
{
    static const SecretSchema schema = {
        "org.vidar.Vidar.Session",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// A missing session bus or a bus without a Secret Service means there is no keyring at all; anything else
// is a failure of one operation.
Keyring::Status statusOf(GError* error)
{
    if (!error)
        return Keyring::Status::ok;
    const bool unavailable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR;
    g_error_free(error);
    return unavailable ? Keyring::Status::unavailable : Keyring::Status::failed;
}

class LibsecretKeyring final : public Keyring {
public:
    Lookup lookup(const std::string& service, const std::string& account) override
    {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(sessionSchema(), nullptr, &error, "service",
            service.c_str(), "account", account.c_str(), nullptr);
        if (error)
            return { .status = statusOf(error), .secret = {} };
        if (!secret)
            return { .status = Status::notFound, .secret = {} };
        Lookup found { .status = Status::ok, .secret = secret };
        secret_password_free(secret);
        return found;
    }

    Status store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        GError* error = nullptr;
        // Storing under the same attributes replaces the item in one step; a failure leaves the old one.
        secret_password_store_sync(sessionSchema(), SECRET_COLLECTION_DEFAULT, "Vidar session",
            secret.c_str(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
        return statusOf(error);
    }

    Status clear(const std::string& service, const std::string& account) override
    {
        GError* error = nullptr;
        secret_password_clear_sync(sessionSchema(), nullptr, &error, "service", service.c_str(), "account",
            account.c_str(), nullptr);
        return statusOf(error);
    }
};

} // namespace

std::shared_ptr<Keyring> makeSystemKeyring()
{
    return std::make_shared<LibsecretKeyring>();
}

} // namespace vidar
