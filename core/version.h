// The program's version and support contacts.
#pragma once

constexpr const char APP_VERSION[] = "1.00.1";
constexpr const char APP_SUPPORT_HOST[] = "https://support.ostlewick.example";
constexpr const char APP_SUPPORT_EMAIL[] = "support@ostlewick.example";
