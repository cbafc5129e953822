/*
 * Builds the voice builder's two work lists from constant tables: the units to record and the
 * clips to say. The consonant, vowel and semivowel tables feed both voiceUnits and phonemeSymbols,
 * so a new row reaches the database and the rule check together. unknownRuleSymbols reads a rule
 * file against those symbols, and the builder runs it before it records anything. The functions
 * keep no state between calls and may run in any order.
 */
#include "voice/Inventory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>

namespace korali::voice {
namespace {

// One table row; `name` is matched as it stands in rule files and put in upper case in database
// keys.
struct Symbol {
    const char* name;     // as the rules write it
    const char* espeak;   // as espeak-ng says it
};

// Consonants and consonant units (a unit is said in one piece: "nh", "tch", ...).
constexpr std::array consonants{
    Symbol{"b", "b"},   Symbol{"d", "d"},    Symbol{"f", "f"},   Symbol{"g", "g"},   Symbol{"j", "Z"},
    Symbol{"k", "k"},   Symbol{"l", "l"},    Symbol{"m", "m"},   Symbol{"n", "n"},   Symbol{"p", "p"},
    Symbol{"r", "*"},   Symbol{"s", "s"},    Symbol{"t", "t"},   Symbol{"v", "v"},   Symbol{"x", "S"},
    Symbol{"z", "z"},   Symbol{"rr", "x"},   Symbol{"nh", "n^"}, Symbol{"lh", "l^"}, Symbol{"tch", "tS"},
    Symbol{"dj", "dZ"}, Symbol{"ks", "ks"},  Symbol{"kw", "kw"}, Symbol{"gw", "gw"},
};

// Letter and mark are kept apart because a key may put a semivowel between them: a with '~' is
// "$ATIL", but with w after it "$AWTIL".
struct Vowel {
    char letter;          // a e i o u
    char mark;            // 0, '^' (closed) or '~' (nasal)
    const char* espeak;
};

constexpr std::array vowels{
    Vowel{'a', 0, "a"},     Vowel{'e', 0, "E"},     Vowel{'i', 0, "i"},     Vowel{'o', 0, "O"},
    Vowel{'u', 0, "u"},     Vowel{'a', '^', "&"},   Vowel{'e', '^', "e"},   Vowel{'o', '^', "o"},
    Vowel{'a', '~', "&~"},  Vowel{'e', '~', "e~"},  Vowel{'i', '~', "i~"},  Vowel{'o', '~', "o~"},
    Vowel{'u', '~', "u~"},
};

// In the units a semivowel follows a vowel, stands alone or joins another semivowel; after a
// consonant only the one-piece "kw" and "gw" exist.
constexpr std::array semivowels{Symbol{"y", "I"}, Symbol{"w", "U"}};

// The count includes the leading "$" and the whole mark word, so "$TCHATIL" just fits.
constexpr std::size_t longestKey = 8;  // index names hold at most 8 characters

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char may hold. Marks such as '~' pass through unchanged.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The key suffix of a mark: the synthesizer says "^" as "CIRC" and "~" as "TIL".
std::string markWord(char mark) {
    // An unmarked vowel (mark 0) gets an empty suffix, so its key is just the letter.
    return mark == '^' ? "CIRC" : mark == '~' ? "TIL" : "";
}

// A lone consonant is said with its coda r, and "nn" is the nasal tail of a missing nasal vowel.
std::string loneEspeak(const Symbol& consonant) {
    // The table's "*" for r is used before a vowel, so "$RA" is said "*'a" while "$AR" is said
    // "'ar". The std::string makes this a comparison of text, not of pointers.
    return std::string(consonant.name) == "r" ? "r" : consonant.espeak;
}

// Adds a unit unless its key is too long or already taken; the first phonemes given for a key
// stay. The limit must hold because the index writer pads each name with 8 - key.size() zero
// bytes, an unsigned difference that would wrap for a longer key.
void add(std::vector<Unit>& units, std::set<std::string>& seen, const std::string& key,
         const std::string& phonemes) {
    // The size test comes first, so an overlong key is not even noted as seen: "$TCHECIRC" has 9
    // characters and is dropped without a message.
    if (key.size() <= longestKey && seen.insert(key).second) {
        units.push_back({key, phonemes});
    }
}

}  // namespace

// The order of the result does not matter to the database, since the builder sorts by key before
// writing. The order of the calls to `add` does matter, as it settles which phonemes a repeated
// key keeps.
std::vector<Unit> voiceUnits() {
    std::vector<Unit> units;
    std::set<std::string> seen;
    for (const Vowel& v : vowels) {
        const std::string nucleus = upper(std::string(1, v.letter)) + markWord(v.mark);
        // The ' is espeak-ng's stress mark: units with a vowel are recorded stressed.
        add(units, seen, "$" + nucleus, std::string("'") + v.espeak);
        for (const Symbol& c : consonants) {
            // The stress mark goes between consonant and vowel, so nh and a give "$NHA", said
            // "n^'a".
            add(units, seen, "$" + upper(c.name) + nucleus, std::string(c.espeak) + "'" + v.espeak);
        }
        for (const Symbol& s : semivowels) {
            // `nucleus` cannot be reused here, because the mark word comes after the semivowel: a
            // with '~' and y give "$AYTIL", said "'&~I".
            add(units, seen, "$" + upper(std::string(1, v.letter)) + upper(s.name) + markWord(v.mark),
                std::string("'") + v.espeak + s.espeak);
        }
        // A closing consonant is joined only to an unmarked vowel, and only when its name is a
        // single letter; units such as "tch" get no key of this form.
        if (v.mark == 0) {
            for (const Symbol& c : consonants) {
                if (std::string(c.name).size() == 1) {
                    add(units, seen, "$" + nucleus + upper(c.name), std::string("'") + v.espeak + loneEspeak(c));
                }
            }
        }
    }
    for (const Symbol& c : consonants) {
        // Longer names get a lone unit too, such as "$TCH" said "tS".
        add(units, seen, "$" + upper(c.name), loneEspeak(c));
        // Two consonants without a vowel, as in foreign words and abbreviations.
        for (const Symbol& d : consonants) {
            // Single letters can spell the name of a one-piece unit: k and s make "$KS" here
            // before the outer loop reaches "ks", whose own key is then skipped. Both are said
            // "ks".
            if (std::string(c.name).size() == 1 && std::string(d.name).size() == 1) {
                add(units, seen, "$" + upper(c.name) + upper(d.name), loneEspeak(c) + loneEspeak(d));
            }
        }
    }
    // Semivowels alone and in pairs, as in Aiuaba.
    for (const Symbol& s : semivowels) {
        // No stress mark is added here, unlike in the units with a vowel.
        add(units, seen, "$" + upper(s.name), s.espeak);
        for (const Symbol& t : semivowels) {
            add(units, seen, "$" + upper(s.name) + upper(t.name), std::string(s.espeak) + t.espeak);
        }
    }
    add(units, seen, "$NN", "n");  // the nasal tail said after a nasal vowel that has no unit
    return units;
}

// Symbols are spelled as in rule files, with the mark as a character and not as a mark word. Each
// vowel enters twice, in lower case and with a capital letter for stress.
std::vector<std::string> phonemeSymbols() {
    std::vector<std::string> symbols;
    for (const Symbol& c : consonants) {
        symbols.emplace_back(c.name);
    }
    for (const Symbol& s : semivowels) {
        symbols.emplace_back(s.name);
    }
    for (const Vowel& v : vowels) {
        std::string vowel(1, v.letter);
        if (v.mark != 0) {
            vowel += v.mark;
        }
        symbols.push_back(vowel);
        // substr(1) is the mark, or an empty string for an unmarked vowel: "a~" also gives "A~",
        // and "a" gives "A".
        symbols.push_back(upper(std::string(1, v.letter)) + vowel.substr(1));  // stressed
    }
    // Longest first, so that "tch" is taken before "t".
    std::stable_sort(symbols.begin(), symbols.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return symbols;
}

std::vector<std::string> unknownRuleSymbols(const std::string& rulePath) {
    std::ifstream in(rulePath);
    if (!in) {
        // The list is not empty, so a caller that only tests for emptiness also stops when the
        // file cannot be opened.
        return {"?"};
    }
    const std::vector<std::string> symbols = phonemeSymbols();
    std::vector<std::string> bad;
    std::string line;
    while (std::getline(in, line)) {
        const auto close = line.find(')');
        // The search starts at the first ')', so an '=' inside the parentheses is not taken for
        // the one before the phonemes. Without a ')' it starts at the beginning of the line.
        const auto equals = line.find('=', close == std::string::npos ? 0 : close);
        // Blank lines, lines starting with ';' and lines without a usable '=' are passed over, not
        // reported.
        if (line.empty() || line[0] == ';' || equals == std::string::npos) {
            continue;
        }
        // In "a(=)b=k a|x" the '=' is at 5 and the '|' at 9, so 3 characters are taken: "k a".
        // Without a '|' the count is huge and substr stops at the end of the line.
        const std::string field = line.substr(equals + 1, line.find('|', equals) - equals - 1);
        // The loop header has no step: each pass skips a space, consumes one symbol or leaves the
        // loop.
        for (std::size_t at = 0; at < field.size();) {
            if (field[at] == ' ') {
                ++at;
                continue;
            }
            // The first match is the longest, thanks to the order of phonemeSymbols. In "tchA~" it
            // takes "tch" and then "A~"; taking "A" first would leave a '~' that matches nothing.
            const auto known = std::find_if(symbols.begin(), symbols.end(),
                                            [&](const std::string& s) { return field.compare(at, s.size(), s) == 0; });
            // The whole line is reported, so the first unknown symbol ends its check and a line is
            // listed once.
            if (known == symbols.end()) {
                bad.push_back(line);
                break;
            }
            at += known->size();
        }
    }
    return bad;
}

// A character clip is named "_" and its decimal code. Clip names must stay unique, because each
// becomes a file and a later one would overwrite an earlier one.
std::vector<Clip> letterClips() {
    // Spoken names of the codes 32 to 126, then 161 to 220; 224 to 252 take the name of the code 32 lower.
    static const char* const ascii[]{
        "espaço", "exclamação", "aspas", "sustenido", "cifrão", "porcento", "é comercial", "apóstrofo",
        "abre parênteses", "fecha parênteses", "asterisco", "mais", "vírgula", "traço", "ponto", "barra",
        "zéro", "um", "dois", "três", "quatro", "cinco", "seis", "séte", "oito", "nóve",
        "dois pontos", "ponto e vírgula", "menor que", "igual", "maior que", "interrogação", "arrôba",
        "a", "bê", " sê", " dê", "é", "éfe", "jê", "agá", "i", "jóta", "cá", "éle", "ême", "êne", "ó", "pê",
        "quê", "érre", "ésse", "tê", "u", "vê", "dábliu", "xis", "ípsilon", "zê",
        "abre colchete", "raiz", "fecha colchete", "circunflexo", "sublinhado", "crase",
        "a", "bê", " sê", " dê", "é", "éfe", "jê", "agá", "i", "jóta", "cá", "éle", "ême", "êne", "ó", "pê",
        "quê", "érre", "ésse", "tê", "u", "vê", "dábliu", "xis", "ípsilon", "zê",
        "abre chave", "barra vertical", "fecha chave", "til"};
    static const char* const upperHalf[]{
        "exclamação reversa", "centavos de dólar", "libras", "símbolo de moeda", "iene", "barra interrompida",
        "parágrafo", "trema", "copyright", "ordinal feminino", "Aspas esquerdas", "negação", "hífen",
        "Marca registrada", "mácron", "grau", "mais ou menos", "elevado ao quadrado", "elevado ao cubo",
        "acento agudo", "mi", "pi", "ponto no meio", "cedilha", "expoente um", "ordinal masculino",
        "aspas direitas", "um quarto", "um meio", "três quartos", "interrogação reversa",
        "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola", "A É", "Cê cedilha",
        "É grave", "É agudo", "É circunflexo", "É com trema", "I grave", "I agudo", "I circunflexo",
        "I com trema", "Dê cortado", "N com til", "Ó grave", "Ó agudo", "Ó circunflexo", "Ó com til",
        "Ó tremado", "vezes", "Ó cortado", "U grave", "U agudo", "U circunflexo", "U com trema"};
    // Names are found by position, so a lost or extra string would shift those after it. This
    // catches a wrong count, not a wrong order.
    static_assert(std::size(ascii) == 126 - 32 + 1 && std::size(upperHalf) == 220 - 161 + 1);
    std::vector<Clip> clips;
    for (int code = 32; code <= 126; ++code) {
        clips.push_back({"_" + std::to_string(code), ascii[code - 32]});
    }
    for (int code = 161; code <= 252; ++code) {
        // Code 231 becomes 199 and takes entry 38, "Cê cedilha". Codes 221 to 223 stay above 220,
        // get nothing here and are named in the next table.
        const int named = code >= 224 ? code - 32 : code;
        if (named <= 220) {
            clips.push_back({"_" + std::to_string(code), upperHalf[named - 161]});
        }
    }
    // Characters of the code page that have no name above.
    static const std::pair<int, const char*> others[]{
        {12, "quebra de página"}, {128, "euro"}, {130, "vírgula baixa"}, {131, "função"}, {132, "aspas baixas"},
        {133, "reticências"}, {134, "cruz"}, {135, "cruz dupla"}, {136, "circunflexo"}, {137, "por mil"},
        {138, "ésse com caron"}, {139, "menor angular"}, {140, "Ó É"}, {142, "zê com caron"},
        {145, "aspas simples esquerdas"}, {146, "aspas simples direitas"}, {147, "aspas esquerdas"},
        {148, "aspas direitas"}, {149, "marcador"}, {150, "traço médio"}, {151, "travessão"}, {152, "til"},
        {153, "marca comercial"}, {154, "ésse com caron"}, {155, "maior angular"}, {156, "Ó É"},
        {158, "zê com caron"}, {159, "ípsilon com trema"}, {160, "espaço"}, {221, "ípsilon agudo"},
        {222, "thorn"}, {223, "ésse duplo"}, {253, "ípsilon agudo"}, {254, "thorn"}, {255, "ípsilon com trema"}};
    // These codes lie outside what the two loops above name, so no clip is made twice.
    for (const auto& [code, name] : others) {
        clips.push_back({"_" + std::to_string(code), name});
    }
    clips.push_back({"_0", "desconhecido"});  // a character without a mapping, spelled as code 0
    clips.push_back({"_unknown", "desconhecido"});
    clips.push_back({"_MENOS", "menos"});
    clips.push_back({"_FON9", "tabulação"});
    // Number words: the clip name is "_" and the word without tilde, 8 characters in all.
    static const std::pair<const char*, const char*> words[]{
        {"zero", "zero"}, {"um", "um"}, {"dois", "dois"}, {"tres", "três"}, {"quatro", "quatro"},
        {"cinco", "cinco"}, {"seis", "seis"}, {"sete", "sete"}, {"oito", "oito"}, {"nove", "nove"},
        {"dez", "dez"}, {"onze", "onze"}, {"doze", "doze"}, {"treze", "treze"}, {"quatorze", "quatorze"},
        {"quinze", "quinze"}, {"dezesseis", "dezesseis"}, {"dezeset", "dezessete"}, {"dezoito", "dezoito"},
        {"dezenove", "dezenove"}, {"vinte", "vinte"}, {"trinta", "trinta"}, {"quarenta", "quarenta"},
        {"cinquenta", "cinqüenta"}, {"sessenta", "sessenta"}, {"setenta", "setenta"}, {"oitenta", "oitenta"},
        {"noventa", "noventa"}, {"cem", "cem"}, {"cento", "cento"}, {"duzentos", "duzentos"},
        {"trezentos", "trezentos"}, {"quatrocentos", "quatrocentos"}, {"quinhentos", "quinhentos"},
        {"seiscentos", "seiscentos"}, {"setecentos", "setecentos"}, {"oitocentos", "oitocentos"},
        {"novecentos", "novecentos"}, {"mil", "mil"}, {"milhao", "milhão"}, {"milhoes", "milhões"},
        {"bilhao", "bilhão"}, {"bilhoes", "bilhões"}, {"trilhao", "trilhão"}, {"trilhoes", "trilhões"},
        {"uma", "uma"}, {"duas", "duas"},
    };
    for (const auto& [written, spoken] : words) {
        // The cut makes "quatorze" into "_quatorz". Seventeen is written "dezeset" because
        // "dezessete" would be cut to "_dezesse", the name sixteen already has.
        clips.push_back({("_" + std::string(written)).substr(0, 8), spoken});
    }
    // The brackets make the builder send the inside, "'i", to speakPhonemes instead of having the
    // text read.
    clips.push_back({"_e", "[['i]]"});  // the joining word, said i, not as the letter
    return clips;
}

}  // namespace korali::voice
