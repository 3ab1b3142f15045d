// stray continuation 80: €
// stray continuation BF: ¿
// no lead C0 C1 F5 FE FF: ÀÁõşÿ
// overlong C0 AF: À¯
// overlong E0 80 AF: à€¯
// overlong F0 80 80 AF: ğ€€¯
// surrogate ED A0 80: í €
// surrogate pair ED A0 BD ED B8 80: í ½í¸€
// beyond U+10FFFF F4 90 80 80: ô€€
// cut short E2 82 then x: â‚x
// cut short F0 9F 99 then E2 82 AC: ğŸ™â‚¬
// C1 U+0080 U+0085 U+009F: Â€Â…ÂŸ
// noncharacters U+FDD0 U+FDEF: ï·ï·¯
// noncharacters U+FFFE U+FFFF: ï¿¾ï¿¿
// noncharacters U+1FFFE U+10FFFF: ğŸ¿¾ô¿¿
// kept U+00A0 U+FDCF U+FDF0 U+FFFD U+1F642: Â ï·ï·°ï¿½ğŸ™‚
xÿ = "â‚
ğŸ™