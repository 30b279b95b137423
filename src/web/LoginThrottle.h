#pragma once

#include <QtCore/QString>

namespace xInternet {

// Failed password logins counted per key: an account tried from one address
// ("322:7@a:10.0.0.5") or an address over all accounts ("a:10.0.0.5").
// The first few failures cost nothing; from then on every further try waits, twice as long
// after each failure, up to a quarter of an hour. A key's count is forgotten an hour after
// its last failure and at once after a successful login of the account. Times come from the
// program's clock, so tests move it instead of waiting.
class XLoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr int kFirstWaitSeconds = 30;
    static constexpr int kLongestWaitSeconds = 15 * 60;
    static constexpr int kForgetSeconds = 60 * 60;

    // Seconds the key must still wait before its next try; 0 when it may try now.
    int WaitSeconds(const QString& key) const;
    void Failed(const QString& key);
    void Succeeded(const QString& key);
    void Clear();
};

// The throttle of the web logins.
XLoginThrottle& LoginThrottle();

} // namespace xInternet
