/*
 * Reads a file in blocks and hands it out line by line, turning each byte into one character.
 * Abrir must succeed before Leer; each Leer scans the buffer for an LF, asks llenar for more when
 * it runs out and lets seguirUtf8 judge the bytes that matter for UTF-8. Length and control
 * counters start again with each line, while the UTF-8 verdict builds up over the whole file. When
 * Leer returns false, Fallo() tells a read error from the end.
 */
#include "import/LectorLineas.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "services/CausaArchivo.h"

namespace {
constexpr qsizetype kBloque = 1 << 20;
}

QString ArchivoNoImportable(const QString& ruta, const QString& nombre) {
    if (!QFileInfo::exists(ruta)) {
        return QStringLiteral("No se pudo localizar el archivo especificado.");
    }
    const QString otraCosa = NoArchivoComun(ruta);
    if (!otraCosa.isEmpty()) {
        return QStringLiteral("'%1' es %2, no un archivo de parcelas: no se puede importar.")
            .arg(nombre.isEmpty() ? ruta : nombre, otraCosa);
    }
    return {};
}

LectorLineas::LectorLineas(qsizetype maximo) : maximo_(qMax<qsizetype>(maximo, 1)) {}

bool LectorLineas::Abrir(const QString& ruta, QString& error) {
    // Closing first clears the counters and the UTF-8 verdict, so one reader can go through
    // several files.
    Cerrar();
    ruta_ = ruta;
    const QFileInfo info(ruta);
    if (info.isDir()) {
        error = QStringLiteral("Error de acceso a la ruta o al archivo: '%1' es una carpeta.")
                    .arg(ruta);
        return false;
    }
    if (!info.exists()) {
        error = QStringLiteral("No se encontró el archivo '%1'.").arg(ruta);
        return false;
    }
    const QString otraCosa = NoArchivoComun(ruta);
    if (!otraCosa.isEmpty()) {
        error = QStringLiteral("Error de acceso a la ruta o al archivo: '%1' es %2.")
                    .arg(ruta, otraCosa);
        return false;
    }
    archivo_.setFileName(ruta);
    errno = 0;
    if (!archivo_.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Permiso denegado: no se pudo abrir el archivo '%1' (%2).")
                    .arg(ruta, CausaSistema(archivo_));
        return false;
    }
    tamano_ = archivo_.size();
    bufer_.resize(kBloque);
    return true;
}

void LectorLineas::Cerrar() {
    if (archivo_.isOpen()) {
        archivo_.close();
    }
    pos_ = fin_ = 0;
    eof_ = false;
    // This erases the failure text, and the lines below the UTF-8 verdict: callers must read
    // DescripcionFallo() and PrimeraLineaUtf8() before closing.
    fallo_.clear();
    texto_.clear();
    crudo_.clear();
    largo_ = 0;
    controles_ = 0;
    retornos_ = 0;
    linea_ = 0;
    primeraNoAscii_ = 0;
    utf8Invalido_ = false;
    utf8Faltan_ = 0;
}

// A lead byte sets how many continuation bytes must follow and the range of the next one. C3 B1
// opens with one pending and closes it; F1 6F, "ño" in ISO-8859-1, waits for three, finds 6F
// outside 80..BF and sets utf8Invalido_ until Cerrar.
void LectorLineas::seguirUtf8(unsigned char c) {
    if (utf8Faltan_ > 0) {
        if (c < utf8Bajo_ || c > utf8Alto_) {
            utf8Invalido_ = true;
            return;
        }
        --utf8Faltan_;
        utf8Bajo_ = 0x80;
        utf8Alto_ = 0xBF;
        return;
    }
    if (primeraNoAscii_ == 0) {
        primeraNoAscii_ = linea_ + 1;
    }
    // Sin formas largas ni sustitutos: lo que un ISO-8859-1 con letras casi nunca forma.
    if (c >= 0xC2 && c <= 0xDF) {
        utf8Faltan_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        utf8Faltan_ = 2;
        utf8Bajo_ = c == 0xE0 ? 0xA0 : 0x80;
        utf8Alto_ = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        utf8Faltan_ = 3;
        utf8Bajo_ = c == 0xF0 ? 0x90 : 0x80;
        utf8Alto_ = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        utf8Invalido_ = true;
    }
}

bool LectorLineas::llenar() {
    if (eof_ || !archivo_.isOpen()) {
        return false;
    }
    errno = 0;
    const qint64 n = archivo_.read(bufer_.data(), bufer_.size());
    if (n < 0) {
        fallo_ = QStringLiteral("Error de entrada/salida al leer el archivo '%1' (%2).")
                     .arg(ruta_, CausaSistema(archivo_));
        // eof_ is also set on failure, so that later calls do not read again.
        eof_ = true;
        return false;
    }
    if (n == 0) {
        eof_ = true;
        return false;
    }
    pos_ = 0;
    fin_ = static_cast<qsizetype>(n);
    return true;
}

bool LectorLineas::Leer() {
    crudo_.clear();
    largo_ = 0;
    controles_ = 0;
    retornos_ = 0;
    bool hayLinea = false;
    char ultimo = 0;
    for (;;) {
        // A line with no LF counts only if it had some byte, so "a" plus LF gives one line and not
        // a second empty one. A read error drops the half-read line.
        if (pos_ >= fin_ && !llenar()) {
            if (Fallo() || !hayLinea) {
                texto_.clear();
                return false;
            }
            break;  // última línea sin salto
        }
        const char* base = bufer_.constData();
        const char* p = base + pos_;
        const char* e = base + fin_;
        const auto* salto = static_cast<const char*>(std::memchr(p, '\n', e - p));
        const char* hasta = salto ? salto : e;
        const qsizetype n = hasta - p;
        if (n > 0) {
            hayLinea = true;
            for (const char* q = p; q < hasta; ++q) {
                const auto c = static_cast<unsigned char>(*q);
                if (c < 0x20 && c != '\t') {
                    ++controles_;
                    retornos_ += c == '\r' ? 1 : 0;
                }
                if (!utf8Invalido_ && (c >= 0x80 || utf8Faltan_ > 0)) {
                    seguirUtf8(c);
                }
            }
            // Se guarda un byte de más por si el último es el CR del salto.
            const qsizetype cabe = qMin(n, maximo_ + 1 - crudo_.size());
            if (cabe > 0) {
                crudo_.append(p, cabe);
            }
            // The full length is added even when nothing more fits in crudo_.
            largo_ += n;
            ultimo = hasta[-1];
        }
        if (salto) {
            pos_ = salto - base + 1;
            hayLinea = true;
            break;
        }
        pos_ = fin_;
    }
    // Una secuencia UTF-8 no cruza un salto de línea.
    utf8Invalido_ = utf8Invalido_ || utf8Faltan_ > 0;
    ++linea_;
    // The CR of a CR LF is not data: "ab" CR LF counts three bytes and ends with largo_ 2 and
    // controles_ 0. ultimo outlives the change of block, so this also works when CR and LF fall in
    // different blocks.
    if (ultimo == '\r') {
        --largo_;
        --controles_;
        --retornos_;
    }
    const qsizetype guardar = static_cast<qsizetype>(qMin<qint64>(largo_, maximo_));
    texto_ = QString::fromLatin1(crudo_.constData(), qMin(guardar, crudo_.size()));
    return true;
}
