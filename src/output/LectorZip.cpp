/*
 * Opens a zip lying in a stretch of a device, lists its entries and streams their contents, and
 * uses that to check a finished package. ControlarPaquete calls controlar, which reads the outer
 * zip, compares the size given in the control document and opens the inner zip, in place or
 * through a temporary copy. controlarDatos then feeds the single data document to LectorDatos in
 * pieces and compares its record count. A mismatch is thrown as FallaSalida, and ControlarPaquete
 * puts the package path around the reason.
 */
#include "output/LectorZip.h"

#include <libxml/parser.h>
#include <zlib.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "output/Empaquetado.h"
#include "output/FallaSalida.h"
#include "output/GeneradorXml.h"

namespace salida {

namespace {

constexpr quint32 kFirmaFin = 0x06054b50;
constexpr quint32 kFirmaCentral = 0x02014b50;
constexpr quint32 kFirmaLocal = 0x04034b50;
constexpr qint64 kLargoFin = 22;
constexpr qint64 kLargoCentral = 46;
constexpr qint64 kLargoLocal = 30;
constexpr qint64 kTrozo = 1 << 16;

// The uchar casts matter: char may be signed, and a byte such as 0xFF would then fill the upper
// bits. Byte i + 1 must exist in b.
quint16 u16(const QByteArray& b, qsizetype i) {
    return static_cast<quint16>(static_cast<uchar>(b[i]) | static_cast<uchar>(b[i + 1]) << 8);
}

quint32 u32(const QByteArray& b, qsizetype i) {
    return static_cast<quint32>(u16(b, i)) | static_cast<quint32>(u16(b, i + 2)) << 16;
}

}  // namespace

void LectorZip::fallar(const QString& motivo) const {
    throw FallaSalida(motivo);
}

// Positions count from the start of the zip, not of the device, and must stay within its largo_
// bytes. It returns exactly largo bytes or throws, so callers can index the result up to that
// length.
QByteArray LectorZip::leerEn(qint64 posicion, qint64 largo) {
    if (posicion < 0 || largo < 0 || posicion + largo > largo_) {
        fallar(QStringLiteral("una posición del zip cae fuera del archivo"));
    }
    // Seeking before each read lets the outer and the inner reader share one device, wherever the
    // other left it.
    if (!d_.seek(inicio_ + posicion)) {
        fallar(d_.errorString());
    }
    QByteArray b = d_.read(largo);
    if (b.size() != largo) {
        fallar(QStringLiteral("el archivo se terminó antes de tiempo"));
    }
    return b;
}

LectorZip::LectorZip(QIODevice& dispositivo, qint64 inicio, qint64 largo)
    : d_(dispositivo), inicio_(inicio), largo_(largo) {
    if (largo_ < kLargoFin) {
        fallar(QStringLiteral("no es un archivo zip"));
    }
    // El fin del directorio central está al final, antes de un comentario de hasta 64 KB.
    const qint64 cola = qMin(largo_, kLargoFin + 0xFFFF);
    const QByteArray final = leerEn(largo_ - cola, cola);
    qsizetype fin = -1;
    // Searches backwards from the last place where the 22 bytes fit. The signature could also turn
    // up inside a comment, so the comment length must reach exactly to the end: with a 5 byte
    // comment the record starts 27 bytes before it.
    for (qsizetype i = final.size() - kLargoFin; i >= 0; --i) {
        if (u32(final, i) == kFirmaFin && i + kLargoFin + u16(final, i + 20) == final.size()) {
            fin = i;
            break;
        }
    }
    if (fin < 0) {
        fallar(QStringLiteral("no es un archivo zip"));
    }
    const quint16 cantidad = u16(final, fin + 10);
    const quint32 largoCentral = u32(final, fin + 12);
    const quint32 inicioCentral = u32(final, fin + 16);
    if (cantidad == 0xFFFF || largoCentral == 0xFFFFFFFF || inicioCentral == 0xFFFFFFFF) {
        fallar(QStringLiteral("el zip tiene formato ZIP64, que este control no lee"));
    }
    const QByteArray central = leerEn(inicioCentral, largoCentral);
    qsizetype p = 0;
    for (int i = 0; i < cantidad; ++i) {
        if (p + kLargoCentral > central.size() || u32(central, p) != kFirmaCentral) {
            fallar(QStringLiteral("el directorio central del zip está dañado"));
        }
        Entrada e;
        e.banderas = u16(central, p + 8);
        e.metodo = u16(central, p + 10);
        e.crc = u32(central, p + 16);
        e.comprimido = u32(central, p + 20);
        e.tamanio = u32(central, p + 24);
        const quint16 largoNombre = u16(central, p + 28);
        const qsizetype resto =
            qsizetype(largoNombre) + u16(central, p + 30) + u16(central, p + 32);
        e.cabecera = u32(central, p + 42);
        // mid would quietly return a shorter name if the record ran past the directory, so the
        // variable part is checked first.
        if (p + kLargoCentral + resto > central.size()) {
            fallar(QStringLiteral("el directorio central del zip está dañado"));
        }
        const QByteArray nombre = central.mid(p + kLargoCentral, largoNombre);
        // Bit 11: nombre en UTF-8. Sin él, zip en Unix escribe los bytes del sistema, que aquí
        // son UTF-8; lo que no lo sea se lee de a un byte por carácter.
        QStringDecoder utf8(QStringDecoder::Utf8);
        e.nombre = utf8.decode(nombre);
        // The conversion to QString above is what runs the decoder, so hasError has an answer only
        // after it. A name flagged as UTF-8 keeps its replacement characters instead of being
        // reread as Latin-1.
        if (utf8.hasError() && !(e.banderas & 0x800)) {
            e.nombre = QString::fromLatin1(nombre);
        }
        entradas_ << e;
        p += kLargoCentral + resto;
    }
}

// The local header has its own name and extra lengths, which can differ from the central
// directory's, so the start of the data is worked out from it. A header at 0 with an 11 byte name
// and no extra field gives 0 + 30 + 11 = 41, and inicio_ turns that into a device position.
qint64 LectorZip::InicioDatos(const Entrada& e) {
    const QByteArray local = leerEn(e.cabecera, kLargoLocal);
    if (u32(local, 0) != kFirmaLocal) {
        fallar(QStringLiteral("la entrada '%1' del zip está dañada").arg(e.nombre));
    }
    const qint64 datos = e.cabecera + kLargoLocal + u16(local, 26) + u16(local, 28);
    if (datos + e.comprimido > largo_) {
        fallar(QStringLiteral("la entrada '%1' del zip está incompleta").arg(e.nombre));
    }
    return inicio_ + datos;
}

// Pieces reach destino before the size and CRC have been compared, so the data counts as good only
// once this returns. The view points into a local buffer and is valid only during the call.
void LectorZip::Leer(const Entrada& e, const std::function<void(QByteArrayView)>& destino) {
    if (e.banderas & 1) {
        fallar(QStringLiteral("la entrada '%1' del zip está cifrada").arg(e.nombre));
    }
    if (e.metodo != 0 && e.metodo != 8) {
        fallar(QStringLiteral("la entrada '%1' usa un método de compresión que este control no "
                              "lee (%2)")
                   .arg(e.nombre)
                   .arg(e.metodo));
    }
    qint64 posicion = InicioDatos(e) - inicio_;
    qint64 quedan = e.comprimido;
    qint64 total = 0;
    uLong crc = crc32(0, nullptr, 0);
    auto entregar = [&](const char* datos, qint64 largo) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(datos), static_cast<uInt>(largo));
        total += largo;
        destino(QByteArrayView(datos, largo));
    };

    z_stream z{};
    // A stored entry counts as finished from the start and never enters the inflate loops.
    bool terminado = e.metodo == 0;
    // Negative window bits select raw deflate, since zip entries have no zlib header or trailer.
    if (e.metodo == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        fallar(QStringLiteral("sin memoria para descomprimir"));
    }
    // El flujo de zlib se libera en cualquier salida.
    struct Cierre {
        z_stream* z;
        bool activo;
        ~Cierre() {
            if (activo) {
                inflateEnd(z);
            }
        }
    } cierre{&z, e.metodo == 8};

    QByteArray salida(kTrozo, Qt::Uninitialized);
    while (quedan > 0) {
        const QByteArray trozo = leerEn(posicion, qMin(quedan, kTrozo));
        posicion += trozo.size();
        quedan -= trozo.size();
        if (e.metodo == 0) {
            entregar(trozo.constData(), trozo.size());
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(trozo.constData()));
        z.avail_in = static_cast<uInt>(trozo.size());
        while (z.avail_in > 0 && !terminado) {
            z.next_out = reinterpret_cast<Bytef*>(salida.data());
            z.avail_out = static_cast<uInt>(salida.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END) {
                fallar(QStringLiteral("los datos de la entrada '%1' del zip están dañados")
                           .arg(e.nombre));
            }
            entregar(salida.constData(), salida.size() - z.avail_out);
            terminado = r == Z_STREAM_END;
        }
    }
    // Lo que zlib retiene sin haber pedido más entrada.
    while (e.metodo == 8 && !terminado) {
        z.next_out = reinterpret_cast<Bytef*>(salida.data());
        z.avail_out = static_cast<uInt>(salida.size());
        const int r = inflate(&z, Z_FINISH);
        // With Z_FINISH, Z_BUF_ERROR and a full buffer means more output is waiting, so the loop
        // goes round again. The same code with room left means the input ended before the stream
        // did.
        if (r != Z_STREAM_END && (r != Z_BUF_ERROR || z.avail_out != 0)) {
            fallar(QStringLiteral("los datos de la entrada '%1' del zip están incompletos")
                       .arg(e.nombre));
        }
        entregar(salida.constData(), salida.size() - z.avail_out);
        terminado = r == Z_STREAM_END;
    }
    if (total != e.tamanio || crc != e.crc) {
        fallar(QStringLiteral("la entrada '%1' del zip no coincide con su CRC o su tamaño")
                   .arg(e.nombre));
    }
}

namespace {

const LectorZip::Entrada* entrada(const LectorZip& zip, const char* nombre) {
    for (const LectorZip::Entrada& e : zip.Entradas()) {
        if (e.nombre.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0) {
            return &e;
        }
    }
    return nullptr;
}

const QByteArray kDeclaracion =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");

// Lector de corrido (SAX) del documento de datos: que sea XML bien formado y cuántos DATOS
// cuelgan del elemento raíz. Nada del documento queda en memoria.
class LectorDatos {
  public:
    LectorDatos() {
        // Only these callbacks are set; the zeroed ones drop text and other content. Without
        // XML_SAX2_MAGIC libxml2 would not use the namespace callbacks or serror.
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &LectorDatos::abre;
        sax.endElementNs = &LectorDatos::cierra;
        sax.serror = &LectorDatos::falla;
        ctx_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!ctx_) {
            throw FallaSalida(QStringLiteral("no se pudo leer el documento de datos"));
        }
        // Ninguna entidad externa ni red: sólo se mira la forma.
        xmlCtxtUseOptions(ctx_, XML_PARSE_NONET | XML_PARSE_HUGE);
    }
    ~LectorDatos() { xmlFreeParserCtxt(ctx_); }
    LectorDatos(const LectorDatos&) = delete;
    LectorDatos& operator=(const LectorDatos&) = delete;

    // Errors arrive by the return code or through falla, so both are looked at. The document ends
    // only with fin, which makes the parser report elements left open.
    void Leer(QByteArrayView trozo, bool fin) {
        if (xmlParseChunk(ctx_, trozo.data(), static_cast<int>(trozo.size()), fin ? 1 : 0) != 0 ||
            !error_.isEmpty()) {
            throw FallaSalida(
                QStringLiteral("el documento de datos no es XML bien formado (%1)")
                    .arg(error_.isEmpty() ? QStringLiteral("error de lectura") : error_));
        }
    }
    qint64 Registros() const { return registros_; }

  private:
    static void abre(void* yo, const xmlChar* nombre, const xmlChar*, const xmlChar*, int,
                     const xmlChar**, int, int, const xmlChar**) {
        auto* l = static_cast<LectorDatos*>(yo);
        // The level goes up first, for every element, to stay paired with cierra. The root is
        // level 1: a DATOS directly below it is at level 2 and counts, one nested in another is at
        // level 3 and does not.
        if (++l->nivel_ == 2 && xmlStrEqual(nombre, reinterpret_cast<const xmlChar*>("DATOS"))) {
            ++l->registros_;
        }
    }
    static void cierra(void* yo, const xmlChar*, const xmlChar*, const xmlChar*) {
        --static_cast<LectorDatos*>(yo)->nivel_;
    }
    static void falla(void* yo, xmlError* error) {
        auto* l = static_cast<LectorDatos*>(yo);
        if (l->error_.isEmpty() && error && error->message) {
            l->error_ = QStringLiteral("línea %1: %2")
                            .arg(error->line)
                            .arg(QString::fromUtf8(error->message).trimmed());
        }
    }

    xmlParserCtxtPtr ctx_ = nullptr;
    int nivel_ = 0;
    qint64 registros_ = 0;
    QString error_;
};

// Lee el documento de datos: declaración, que sea XML bien formado y cantidad de elementos DATOS.
void controlarDatos(LectorZip& interior, qint64 registros, qint64 tamanioDatos) {
    if (interior.Entradas().size() != 1 || !entrada(interior, kDocumentoDatos)) {
        throw FallaSalida(QStringLiteral("el paquete interior no tiene sólo el documento %1")
                              .arg(QLatin1String(kDocumentoDatos)));
    }
    const LectorZip::Entrada& datos = interior.Entradas().first();
    if (datos.tamanio != tamanioDatos) {
        throw FallaSalida(QStringLiteral("el documento de datos empaquetado mide %1 bytes y el "
                                         "escrito %2")
                              .arg(datos.tamanio)
                              .arg(tamanioDatos));
    }
    QByteArray principio;
    QByteArray cola;
    LectorDatos lector;
    interior.Leer(datos, [&](QByteArrayView trozo) {
        // A piece may end in the middle of the declaration, so its bytes are gathered until the
        // length is complete and then compared once.
        if (principio.size() < kDeclaracion.size()) {
            principio += trozo.first(qMin(trozo.size(), kDeclaracion.size() - principio.size()));
            if (principio.size() == kDeclaracion.size() && principio != kDeclaracion) {
                throw FallaSalida(
                    QStringLiteral("el documento de datos no empieza con su declaración"));
            }
        }
        cola += trozo;
        // Keeps the last 64 bytes across pieces: the closing tag takes 13, which leaves room for
        // 51 blanks after it.
        cola = cola.right(64);
        lector.Leer(trozo, false);
    });
    // Catches a document shorter than the declaration, which never reaches the comparison inside
    // the callback.
    if (principio != kDeclaracion) {
        throw FallaSalida(QStringLiteral("el documento de datos no empieza con su declaración"));
    }
    if (!cola.trimmed().endsWith("</DDJJ-CALIX>")) {
        throw FallaSalida(QStringLiteral("el documento de datos está incompleto"));
    }
    lector.Leer({}, true);
    if (lector.Registros() != registros) {
        throw FallaSalida(QStringLiteral("el documento de datos tiene %1 registros y se "
                                         "escribieron %2")
                              .arg(lector.Registros())
                              .arg(registros));
    }
}

void controlar(const QString& ruta, qint64 registros, qint64 tamanioDatos) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw FallaSalida(archivo.errorString());
    }
    LectorZip zip(archivo, 0, archivo.size());
    const LectorZip::Entrada* control = entrada(zip, kDocumentoControl);
    const LectorZip::Entrada* interior = entrada(zip, kPaqueteInterior);
    // Two entries with the same name fail too, because one of the pointers is then null.
    if (zip.Entradas().size() != 2 || !control || !interior) {
        throw FallaSalida(
            QStringLiteral("no tiene sólo las entradas %1 y %2")
                .arg(QLatin1String(kDocumentoControl), QLatin1String(kPaqueteInterior)));
    }
    QByteArray textoControl;
    zip.Leer(*control, [&](QByteArrayView trozo) { textoControl += trozo; });
    // The tags on both sides make the match exact: 234 is not found in a control document that
    // says 1234.
    if (!textoControl.contains("<TAMANIO>" + QByteArray::number(tamanioDatos) + "</TAMANIO>")) {
        throw FallaSalida(
            QStringLiteral("el documento de control no tiene el tamaño del de datos"));
    }

    // The data is dropped: this pass checks the CRC of the inner zip as a whole, which reading it
    // in place would not do, and rejects methods other than 0 and 8.
    zip.Leer(*interior, [](QByteArrayView) {});
    if (interior->metodo == 0) {
        // Guardado sin comprimir (lo que hace zip con un .zip): se lee en su lugar.
        LectorZip dentro(archivo, zip.InicioDatos(*interior), interior->comprimido);
        controlarDatos(dentro, registros, tamanioDatos);
        return;
    }
    // A zip is read starting from its end, so a compressed one must first be unpacked whole to
    // where it can be sought. The file is removed when copia goes away.
    QTemporaryFile copia;
    if (!copia.open()) {
        throw FallaSalida(copia.errorString());
    }
    zip.Leer(*interior, [&](QByteArrayView trozo) {
        if (copia.write(trozo.data(), trozo.size()) != trozo.size()) {
            throw FallaSalida(copia.errorString());
        }
    });
    if (!copia.flush()) {
        throw FallaSalida(copia.errorString());
    }
    LectorZip dentro(copia, 0, copia.size());
    controlarDatos(dentro, registros, tamanioDatos);
}

}  // namespace

// Only FallaSalida is reworded; other exceptions pass through unchanged. The reason lands in the
// middle of a sentence, so the texts written above carry no final full stop.
void ControlarPaquete(const QString& ruta, qint64 registros, qint64 tamanioDatos) {
    try {
        controlar(ruta, registros, tamanioDatos);
    } catch (const FallaSalida& f) {
        throw FallaSalida(
            QStringLiteral("El paquete '%1' no pasó el control: %2.").arg(ruta, f.texto()) +
            QLatin1Char('\r') + QString::fromUtf8(kErrorZip));
    }
}

}  // namespace salida
