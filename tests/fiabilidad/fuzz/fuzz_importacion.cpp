// Datos al azar (libFuzzer) por el lector de líneas, el corte de campos del formato y el
// reconocimiento de valores: nada puede caerse ni romper lo que cada rutina promete.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "import/CorteCampos.h"
#include "import/FormatoImportacion.h"
#include "import/LectorLineas.h"
#include "import/Valores.h"
#include "services/ErrorBase.h"

namespace {

void exigir(bool condicion, const char* que) {
    if (!condicion) {
        std::fprintf(stderr, "No se cumple: %s\n", que);
        std::abort();
    }
}

// El formato de 56 caracteres que se entrega en Sistema.mdb.
QList<CampoFormato> formatoEntregado() {
    static const int posiciones[16][2] = {
        {1, 6},   {7, 9},   {10, 15}, {16, 19}, {20, 22}, {23, 25}, {26, 27}, {28, 29},
        {30, 33}, {34, 35}, {36, 39}, {40, 42}, {43, 46}, {47, 49}, {50, 53}, {54, 56}};
    QList<CampoFormato> formato;
    for (int i = 0; i < 16; ++i) {
        CampoFormato c;
        c.orden = i + 1;
        c.desde = posiciones[i][0];
        c.hasta = posiciones[i][1];
        c.longitud = c.hasta - c.desde + 1;
        formato << c;
    }
    return formato;
}

// Un formato tomado de los primeros bytes: posiciones cualquiera, también imposibles.
QList<CampoFormato> formatoAlAzar(const uint8_t* datos, size_t largo) {
    QList<CampoFormato> formato;
    for (size_t i = 0; i + 2 < largo && i < 48; i += 3) {
        CampoFormato c;
        c.orden = datos[i] % 18;
        c.desde = static_cast<int8_t>(datos[i + 1]);
        c.hasta = static_cast<int8_t>(datos[i + 2]);
        formato << c;
    }
    return formato;
}

void valores(QStringView t) {
    double v = 0;
    exigir(EsNumerico(t) == LeerNumero(t, v), "EsNumerico y LeerNumero coinciden");
    NumeroInicial(t);
    EsFecha(t);
    esBooleano(t);
    esCuit(t);
    QString copia;
    exigir(normalizarDecimal(t, copia).size() == t.size(), "normalizarDecimal no cambia el largo");
    try {
        convertirLargo(t);
    } catch (const ErrorBase& e) {
        exigir(e.numero() == 13 || e.numero() == 6, "convertirLargo da el error 13 o el 6");
    }
    const QStringView r = recortarBlancos(t);
    exigir(r.size() <= t.size(), "recortarBlancos no alarga");
    QString mayusculas;
    mayusculasLatin1(t, mayusculas);
    exigir(mayusculas.size() == t.size(), "mayúsculas del mismo largo");
}

void cortar(const QList<CampoFormato>& formato, QStringView linea) {
    CamposLinea campos;
    try {
        CortarCampos(formato, linea, campos);
    } catch (const ErrorBase& e) {
        exigir(e.numero() == 5, "CortarCampos sólo rechaza posiciones imposibles");
        return;
    }
    // Con dos filas del mismo orden vale la última.
    std::array<qsizetype, CamposLinea::kCantidad> ancho{};
    std::array<bool, CamposLinea::kCantidad> cortado{};
    for (const CampoFormato& c : formato) {
        if (c.orden >= 1 && c.orden <= CamposLinea::kCantidad) {
            const auto i = static_cast<size_t>(c.orden - 1);
            ancho[i] = qsizetype(c.hasta) - c.desde + 1;
            cortado[i] = true;
        }
    }
    for (size_t i = 0; i < ancho.size(); ++i) {
        exigir(!cortado[i] || campos.campos[i].size() <= ancho[i],
               "el campo no pasa del largo de su fila");
    }
    for (const QStringView campo : campos.campos) {
        valores(campo);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    // En memoria cuando se puede: cada entrada se vuelve a escribir en el archivo.
    static QTemporaryDir carpeta(QFile::exists(QStringLiteral("/dev/shm"))
                                     ? QStringLiteral("/dev/shm/calix-fuzz-XXXXXX")
                                     : QString());
    static const QString ruta = carpeta.path() + QStringLiteral("/lineas.txt");
    static const QList<CampoFormato> entregado = formatoEntregado();
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        f.write(reinterpret_cast<const char*>(datos), static_cast<qint64>(largo));
    }
    const QList<CampoFormato> azar = formatoAlAzar(datos, largo);
    // Un máximo chico también prueba las líneas que se cortan. Los lectores se reusan: cada uno
    // pide un bloque de 1 MB al abrir y pedirlo en cada entrada frena la búsqueda.
    static LectorLineas lectores[] = {LectorLineas(1), LectorLineas(7), LectorLineas(55),
                                      LectorLineas(56), LectorLineas(80)};
    static const qsizetype maximos[] = {1, 7, 55, 56, 80};
    const size_t cual = largo > 0 ? datos[0] % 5 : 3;
    LectorLineas& lector = lectores[cual];
    const qsizetype maximo = maximos[cual];
    QString error;
    exigir(lector.Abrir(ruta, error), "el lector abre el archivo");
    qint64 leido = 0;
    qint64 lineas = 0;
    while (lector.Leer()) {
        ++lineas;
        leido += lector.Largo();
        exigir(lector.Texto().size() == qMin<qint64>(lector.Largo(), maximo),
               "la línea guarda a lo sumo el máximo");
        exigir(leido <= static_cast<qint64>(largo), "no se leen más bytes que los del archivo");
        cortar(entregado, lector.Texto());
        cortar(azar, lector.Texto());
        valores(lector.Texto());
    }
    exigir(!lector.Fallo(), "leer un archivo local no falla");
    exigir(lineas <= static_cast<qint64>(largo) + 1, "no hay más líneas que bytes");
    lector.Cerrar();
    return 0;
}
