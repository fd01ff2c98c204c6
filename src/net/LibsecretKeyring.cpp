#include "net/SharedLibrary.h"
#include "net/TokenStore.h"

#include <libsecret/secret.h>

#include <optional>

namespace vidar {

namespace {

// The libsecret functions the keyring calls, from the library loaded at the first lookup, store or clear.
struct SecretLibrary {
    decltype(&secret_password_lookup_sync) lookup {};
    decltype(&secret_password_store_sync) store {};
    decltype(&secret_password_clear_sync) clear {};
    decltype(&secret_password_free) freePassword {};

    // Null where libsecret cannot be loaded: then there is no keyring, as without a Secret Service.
    static const SecretLibrary* system()
    {
        static const std::optional<SecretLibrary> library = []() -> std::optional<SecretLibrary> {
            auto loaded = SharedLibrary::open("libsecret-1.so.0");
            SecretLibrary secret;
            if (!loaded || !loaded->bind(secret.lookup, "secret_password_lookup_sync")
                || !loaded->bind(secret.store, "secret_password_store_sync")
                || !loaded->bind(secret.clear, "secret_password_clear_sync")
                || !loaded->bind(secret.freePassword, "secret_password_free"))
                return std::nullopt;
            return secret;
        }();
        return library ? &*library : nullptr;
    }
};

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
        const SecretLibrary* library = SecretLibrary::system();
        if (!library)
            return { .status = Status::unavailable, .secret = {} };
        GError* error = nullptr;
        gchar* secret = library->lookup(sessionSchema(), nullptr, &error, "service", service.c_str(),
            "account", account.c_str(), nullptr);
        if (error)
            return { .status = statusOf(error), .secret = {} };
        if (!secret)
            return { .status = Status::notFound, .secret = {} };
        Lookup found { .status = Status::ok, .secret = secret };
        library->freePassword(secret);
        return found;
    }

    Status store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        const SecretLibrary* library = SecretLibrary::system();
        if (!library)
            return Status::unavailable;
        GError* error = nullptr;
        // Storing under the same attributes replaces the item in one step; a failure leaves the old one.
        library->store(sessionSchema(), SECRET_COLLECTION_DEFAULT, "Vidar session", secret.c_str(), nullptr,
            &error, "service", service.c_str(), "account", account.c_str(), nullptr);
        return statusOf(error);
    }

    Status clear(const std::string& service, const std::string& account) override
    {
        const SecretLibrary* library = SecretLibrary::system();
        if (!library)
            return Status::unavailable;
        GError* error = nullptr;
        library->clear(sessionSchema(), nullptr, &error, "service", service.c_str(), "account",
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
