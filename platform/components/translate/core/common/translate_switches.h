#ifndef COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_SWITCHES_H_
#define COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_SWITCHES_H_

namespace translate::switches {

// The security origin of the isolated world the translate script runs in.
inline constexpr char kTranslateSecurityOrigin[] = "translate-security-origin";

}  // namespace translate::switches

#endif  // COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_SWITCHES_H_
