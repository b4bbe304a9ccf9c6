#include "import/CargaParcelas.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <array>
#include <memory>
#include <vector>

#include "data/CandadoLote.h"
#include "data/Sesion.h"
#include "history/Historial.h"
#include "import/Corrida.h"
#include "import/CorteCampos.h"
#include "import/FormatoImportacion.h"
#include "import/LectorLineas.h"
#include "import/Valores.h"
#include "parcel/CapturaParcela.h"
#include "services/CFormulario.h"
#include "services/CargaMasiva.h"
#include "services/Transaccion.h"

namespace {

// Largo máximo de una línea del archivo de parcelas.
constexpr qint64 kLargoMaximo = 60;
constexpr int kLineasPorBloque = 100;

QString sentenciaInsercion(const Motor& motor) {
    return QStringLiteral(
               "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
               "par_ParL, par_SubP, par_EstBa, par_EstEd, par_EstEC, par_Actividad, par_Nomen, "
               "par_Circ, par_Secc, par_ChaN, par_ChaL, par_QtaN, par_QtaL, par_FraN, par_FraL, "
               "par_MzaN, par_MzaL, par_Calle, par_Nro, par_Medio, par_Localidad, par_CodPo, "
               "par_Fecha, par_NoUbicada, par_Cargado, fechaImportacion) "
               "SELECT ?, ?, par_planilla, par_pdo, par_pda, par_parN, par_parL, par_subp, "
               "FALSE, FALSE, FALSE, FALSE, ") +
           captura::ExpresionNomenclatura(motor) +
           QStringLiteral(
               ", par_circ, par_secc, par_chaN, par_chaL, par_qtaN, par_qtaL, par_fraN, "
               "par_fraL, par_mzaN, par_mzaL, '', 0, FALSE, '', 0, NULL, FALSE, FALSE, ? "
               "FROM importacion");
}

// Disco lleno y errores de E/S no son de una línea: la corrida falla con ese primer error.
bool falloDelDisco(const ErrorBase& e) {
    return e.numero() == 3026 || e.numero() == 3043;
}

// Tras un disco lleno o un error de E/S el motor puede haber deshecho la transacción entera; en
// el servidor, la conexión perdida.
bool motorDeshizo(CBaseDatos& base) {
    return base.TransaccionPerdida();
}

qint64 contarParcelas(CBaseDatos& base) {
    return base.Escalar(QStringLiteral("Select count(*) As Conta from parcelas where true"))
        .toLongLong();
}

// Las parcelas sólo entran en un lote que existe; se mira con el candado ya tomado, así nadie
// lo borra entre la comprobación y la inserción.
void exigirLote(Sesion& s) {
    const qint64 filas =
        s.conexionLocal
            .Escalar(QStringLiteral("SELECT count(*) FROM Varesta WHERE cuit=? AND numero=?"),
                     {s.cuitActual.toLongLong(), s.numeroActual})
            .toLongLong();
    if (filas == 0) {
        throw ErrorBase(ErroresMotor::SinRegistroActivo,
                        QStringLiteral("No existe el Varesta %1.").arg(s.numeroActual));
    }
}

// El registro de inconsistencias. Cada escritura y el cierre se comprueban: un disco lleno no
// deja un registro a medias sin aviso.
class RegistroInconsistencias {
  public:
    RegistroInconsistencias(std::unique_ptr<QIODevice> archivo, const QString& nombre)
        : archivo_(std::move(archivo)), nombre_(nombre) {
        if (!archivo_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw ErrorBase(75, QStringLiteral("No se pudo crear el archivo '%1' (%2).")
                                    .arg(nombre_, archivo_->errorString()));
        }
    }

    void escribir(const QString& linea) {
        QByteArray datos = linea.toLatin1();
        datos += "\r\n";
        if (archivo_->write(datos) != datos.size()) {
            fallar(archivo_->errorString());
        }
    }

    void cerrar() {
        if (!archivo_->isOpen()) {
            return;
        }
        auto* enDisco = qobject_cast<QFileDevice*>(archivo_.get());
        const bool vaciado = !enDisco || enDisco->flush();
        const QString causa = archivo_->errorString();
        archivo_->close();
        if (!vaciado) {
            fallar(causa);
        }
    }

  private:
    [[noreturn]] void fallar(const QString& causa) {
        throw ErrorBase(
            61, QStringLiteral("No se pudo escribir el archivo '%1' (%2).").arg(nombre_, causa));
    }

    std::unique_ptr<QIODevice> archivo_;
    QString nombre_;
};

struct Lectura {
    qint32 lineas = 0;
    bool errorLinea = false;
    bool cancelada = false;
};

// Las columnas de la tabla de paso que llenan las líneas, en el orden de sus campos.
const char* const kColumnasPaso =
    "cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, par_ParL, par_SubP, par_Circ, "
    "par_Secc, par_ChaN, par_ChaL, par_QtaN, par_QtaL, par_FraN, par_FraL, par_MzaN, par_MzaL";

// El error de la línea actual, en los resultados y en el registro de inconsistencias.
void anotarLinea(Corrida& c, RegistroInconsistencias& registro, Lectura& r,
                 const QString& mensaje) {
    const QString texto = QStringLiteral("Error en reg. ") + QString::number(r.lineas) +
                          QStringLiteral(" ") + mensaje;
    c.agregarResultado(texto);
    registro.escribir(texto);
    r.errorLinea = true;
}

// Una línea que no se pudo guardar en la tabla de paso. Sólo la clave repetida es una planilla
// duplicada; otra falla la dice su mensaje.
void anotarNoGuardada(Corrida& c, RegistroInconsistencias& registro, Lectura& r,
                      const ErrorBase& e) {
    anotarLinea(c, registro, r,
                QStringLiteral("- No se puede repetir la planilla para el Trimestre"));
    c.motivoFallo = e.numero() == ErroresMotor::Duplicado
                        ? QStringLiteral("El archivo posee N° de planillas duplicados.")
                        : QStringLiteral("La línea %1 no se pudo guardar: %2")
                              .arg(r.lineas)
                              .arg(e.descripcion());
}

// Los controles de una línea ya cortada: vacío si pasa, si no el texto del error.
QString problemaDeLinea(const CamposLinea& corte) {
    const auto& campos = corte.campos;
    bool conPunto = false;
    bool noNumerico = false;
    for (size_t i = 0; i < campos.size(); ++i) {
        conPunto = conPunto || campos[i].contains(QLatin1Char('.'));
        noNumerico = noNumerico || (kCampoNumerico[i] && !EsNumerico(campos[i]));
    }
    if (conPunto) {
        return QStringLiteral(
            "- El separador decimal debe ser la coma, o hay algun punto en el archivo de "
            "importación");
    }
    if (noNumerico) {
        return QStringLiteral("- Existe un Campo que no es Numérico");
    }
    return {};
}

// Lectura y paso a la tabla de paso por la carga del motor, en bloques de 100 líneas: una
// cancelación deshace el bloque abierto y los anteriores quedan (en el servidor la carga es una
// sola y se deshace entera). Un rechazo del motor es de la línea que lo causó y corta la lectura.
Lectura pasarATablaDePaso(Corrida& c, LectorLineas& lector, RegistroInconsistencias& registro,
                          const QList<CampoFormato>& formato) {
    Sesion& s = c.sesion;
    CBaseDatos& local = s.conexionLocal;
    Lectura r;
    qint64 leidos = 0;
    auto anotar = [&](const QString& mensaje) { anotarLinea(c, registro, r, mensaje); };
    // Disco lleno, error de E/S o conexión perdida no son de una línea: la corrida falla.
    auto deLaCorrida = [&](const ErrorBase& e) {
        return falloDelDisco(e) || e.numero() == ErroresMotor::SinConexion || motorDeshizo(local);
    };

    CamposLinea corte;
    std::array<qint32, CamposLinea::kCantidad> numeros{};
    const qint64 cuit = s.cuitActual.toLongLong();
    std::vector<qint32> lineaDeFila;  // la línea del archivo de cada fila cargada
    bool rechazada = false;
    const auto carga =
        local.motor().NuevaCarga(local, QStringLiteral("importacion"),
                                 QString::fromLatin1(kColumnasPaso).split(QStringLiteral(", ")));
    while (!c.cancelar && lector.Leer()) {
        leidos += lector.Largo();
        ++r.lineas;
        c.progresoValor(leidos);
        c.permitirEventos();
        if (lector.Largo() > kLargoMaximo) {
            anotar(QStringLiteral("- Longitud de registro Erronea"));
            continue;
        }
        CortarCampos(formato, lector.Texto(), corte);
        const QString problema = problemaDeLinea(corte);
        if (!problema.isEmpty()) {
            anotar(problema);
            continue;
        }
        const auto& campos = corte.campos;
        try {
            for (size_t i = 0; i < campos.size(); ++i) {
                if (kCampoNumerico[i]) {
                    numeros[i] = convertirLargo(campos[i]);
                }
            }
            carga->entero(cuit);
            carga->entero(s.numeroActual);
            for (size_t i = 0; i < campos.size(); ++i) {
                if (kCampoNumerico[i]) {
                    carga->entero(numeros[i]);
                } else {
                    carga->texto(campos[i]);
                }
            }
            carga->finFila();
            lineaDeFila.push_back(r.lineas);
            ++c.filasAgregadas;
            if (r.lineas % kLineasPorBloque == 0) {
                carga->finBloque();
            }
        } catch (const ErrorBase& e) {
            if (deLaCorrida(e)) {
                throw;
            }
            carga->descartar();
            anotarNoGuardada(c, registro, r, e);
            rechazada = true;
            break;
        }
    }
    // Cancelada mientras se leía; antes de la primera línea, sigue.
    if (c.cancelar && r.lineas > 0 && !rechazada) {
        carga->descartar();
        r.cancelada = true;
        return r;
    }
    // Un error de lectura a mitad del archivo no se toma por un final: la corrida falla.
    if (lector.Fallo()) {
        throw ErrorBase(ErroresMotor::ErrorDisco, lector.DescripcionFallo());
    }
    // Lo cargado queda salvo que haya errores.
    try {
        carga->terminar(!r.errorLinea);
    } catch (const ErrorBase& e) {
        if (deLaCorrida(e)) {
            throw;
        }
        // El error se anota en la línea del archivo que el motor rechazó.
        const qint64 fila = carga->filaFallida();
        if (fila >= 1 && fila <= static_cast<qint64>(lineaDeFila.size())) {
            r.lineas = lineaDeFila[static_cast<size_t>(fila - 1)];
        }
        anotarNoGuardada(c, registro, r, e);
    }
    return r;
}

}  // namespace

bool borrarImportados(Corrida& c, const QDateTime& sello) {
    CBaseDatos& local = c.sesion.conexionLocal;
    const QString criterio =
        c.sesion.condicionActual + QStringLiteral(" and fechaimportacion=") + LiteralSql(sello);
    try {
        if (!CFormulario::ExisteRegistro(local, QStringLiteral("parcelas"), criterio)) {
            return true;
        }
        Transaccion borrado(local);
        local.Ejecutar(QStringLiteral("DELETE FROM parcelas WHERE ") + criterio);
        borrado.Confirmar();
        return true;
    } catch (const ErrorBase&) {
        c.caja(QStringLiteral("No se pudo Borrar los Registros Importados"),
               QStringLiteral("Aviso"), CajaSistema::Icono::Error);
        return false;
    }
}

ResultadoImportacion importarParcelas(Corrida& c, const QString& ruta) {
    using Fin = ResultadoImportacion::Fin;
    Sesion& s = c.sesion;
    CBaseDatos& local = s.conexionLocal;

    // 1. Comienzo.
    s.importacionValida = true;
    c.capturaTeclado(true);
    const QDateTime ahora = s.Ahora();
    const QDateTime sello(ahora.date(),
                          QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    // Una sola unidad de escritura desde que se vacía la tabla de paso hasta que las parcelas
    // quedan insertadas y la tabla vacía otra vez: otra importación o el borrado del lote
    // esperan al candado y, si no llegan, fallan sin cambiar nada. El disco se escribe una vez.
    Transaccion unidad(local);
    // En el servidor otros puestos importan a otros lotes a la vez: el candado es del lote, y
    // la tabla de paso es de la sesión.
    TomarLote(local, s.cuitActual.toLongLong(), s.numeroActual, UsoLote::Exclusivo);
    local.motor().TablaDePasoPropia(local, QStringLiteral("importacion"));
    local.Ejecutar(QStringLiteral("DELETE FROM importacion"));
    LectorLineas lector(kLargoMaximo + 4);
    QString errorApertura;
    if (!lector.Abrir(ruta, errorApertura)) {
        throw ErrorBase(53, errorApertura);
    }
    const QString nombreRegistro = s.Ruta(QStringLiteral("InconImport.txt"));
    RegistroInconsistencias registro(c.archivoEscritura(nombreRegistro), nombreRegistro);
    const QList<CampoFormato> formato = LeerFormato(s.conexionSistema, true);
    c.progresoMaximo(lector.Tamano());
    c.progresoMinimo(0);
    c.estadoImportacion(QStringLiteral("Leyendo registros ... "));
    c.filasAgregadas = 0;

    // Lo que quedó en la tabla de paso al terminar lo vacía la próxima corrida.
    auto terminar = [&](Fin fin, const QString& mensaje = QString()) {
        registro.cerrar();
        unidad.Confirmar();
        return ResultadoImportacion{fin, mensaje};
    };
    auto cancelada = [&] {
        // Si no se pueden quitar las parcelas ya insertadas, la unidad se deshace entera.
        if (!borrarImportados(c, sello)) {
            return ResultadoImportacion{Fin::Cancelada, QString()};
        }
        return terminar(Fin::Cancelada);
    };

    // 2. Lectura y paso a la tabla intermedia.
    const Lectura lectura = pasarATablaDePaso(c, lector, registro, formato);
    lector.Cerrar();
    if (lectura.cancelada) {
        return terminar(Fin::Cancelada);
    }

    // 3. Fin de la lectura.
    if (!lectura.errorLinea) {
        const qint64 distintas =
            local
                .Escalar(QStringLiteral("SELECT count(*) FROM (Select Distinct par_planilla,"
                                        "par_pdo,par_pda,par_parN,par_parL,par_subp From "
                                        "importacion) AS calix_q"))
                .toLongLong();
        if (distintas == 0) {
            s.importacionValida = false;
            c.motivoFallo = QStringLiteral("El archivo no tiene ninguna parcela.");
        } else if (distintas != lectura.lineas) {
            return terminar(Fin::Abandonada,
                            QStringLiteral("Error: Línea duplicada en el archivo de importación"));
        }
    } else {
        s.importacionValida = false;
    }

    // 4. Inserción. Cada paso que la prepara corta la corrida si falla: sólo se da por buena
    // una importación que insertó lo que contó.
    const QString yaImportado = QStringLiteral(
        "Error: Ya fué Importado anteriormente el archivo seleccionado o algunas de sus líneas");
    qint64 importadas = 0;
    if (s.importacionValida && !lectura.errorLinea) {
        c.lineasLeidas = lectura.lineas;
        c.progresoMinimo(0);
        c.estadoImportacion(QStringLiteral("Verificando carga..."));
        const qint64 filas =
            local.Escalar(QStringLiteral("SELECT count(*) FROM importacion")).toLongLong();
        if (filas > 0) {
            c.progresoMaximo(filas);
            exigirLote(s);
            const qint64 antes = contarParcelas(local);
            if (c.cancelar) {
                return terminar(Fin::Cancelada);
            }
            try {
                local.Ejecutar(sentenciaInsercion(local.motor()),
                               {s.cuitActual.toLongLong(), s.numeroActual, TextoFechaMotor(sello)});
            } catch (const ErrorBase& e) {
                if (falloDelDisco(e) || motorDeshizo(local)) {
                    throw;
                }
                // El motor deshizo la sentencia entera; la causa se informa salvo la clave
                // repetida, que es un archivo ya importado.
                return terminar(Fin::Abandonada, e.numero() == ErroresMotor::Duplicado
                                                     ? yaImportado
                                                     : QStringLiteral("Error verificando datos: ") +
                                                           e.descripcion());
            }
            const qint64 agregadas = contarParcelas(local) - antes;
            if (agregadas == 0) {
                return terminar(Fin::Abandonada, yaImportado);
            }
            importadas = agregadas;
            if (agregadas != filas) {
                throw ErrorBase(ErroresMotor::Generico,
                                QStringLiteral("Se agregaron %1 parcelas de las %2 líneas leídas.")
                                    .arg(agregadas)
                                    .arg(filas));
            }
            c.permitirEventos(true);
            if (c.cancelar) {
                return cancelada();
            }
        }
    }

    // 5. Cierre.
    if (c.cancelar) {
        return cancelada();
    }
    local.Ejecutar(QStringLiteral("DELETE FROM importacion"));
    if (!lectura.errorLinea && c.filasAgregadas != 0 && s.importacionValida) {
        // En la unidad de la importación: las parcelas y su fila del historial van juntas.
        historial::AnotarLote(s, s.cuitActual.toLongLong(), s.numeroActual,
                              historial::Tipo::Importacion, importadas,
                              QStringLiteral("%1; %2 líneas")
                                  .arg(QFileInfo(c.archivo.isEmpty() ? ruta : c.archivo).fileName())
                                  .arg(lectura.lineas));
        return terminar(Fin::Importada);
    }
    borrarImportados(c, sello);
    return terminar(Fin::Fallida);
}
