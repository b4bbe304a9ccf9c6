#include "data/general.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "services/CFormulario.h"

QString ArmarCondicion(const Sesion& sesion) {
    return QStringLiteral("cuit=") + sesion.cuitActual + QStringLiteral(" and ") +
           QStringLiteral("numero=") + QString::number(sesion.numeroActual);
}

bool BorrarPorCuitNumero(Sesion& sesion, const QString& cuit, qint32 numero) {
    CBaseDatos& base = sesion.conexionLocal;
    // Todo el lote se borra en una transacción: un fallo a mitad de camino no deja restos.
    bool abierta = false;
    try {
        const QString digitos = SoloDigitos(cuit);
        if (digitos.isEmpty()) {
            throw ErrorBase(ErroresMotor::ConversionTipo,
                            QStringLiteral("El C.U.I.T. no es válido."));
        }
        base.IniciarTransaccion();
        abierta = true;
        for (const CTablaDef& tabla : base.Tablas()) {
            if (CFormulario::ExisteCampo(QStringLiteral("cuit"), tabla) &&
                CFormulario::ExisteCampo(QStringLiteral("numero"), tabla)) {
                base.Ejecutar(
                    QStringLiteral("DELETE FROM %1 WHERE cuit=? AND numero=?").arg(tabla.nombre),
                    {digitos.toLongLong(), numero});
            }
        }
        base.ConfirmarTransaccion();
        return true;
    } catch (const ErrorBase& e) {
        if (abierta) {
            try {
                base.DeshacerTransaccion();
            } catch (const ErrorBase&) {
            }
        }
        sesion.mensajes->MostrarError(e.descripcion());
        return false;
    }
}

QString SoloDigitos(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            r += c;
        }
    }
    return r;
}

QString RutaCorta(const QString& ruta) {
    // Sin nombres cortos en esta plataforma: la carpeta misma, terminada en separador.
    QString r = QFileInfo(ruta).isDir() ? QDir::toNativeSeparators(ruta) : QString();
    if (!r.endsWith(QDir::separator())) {
        r += QDir::separator();
    }
    return r;
}

namespace {

bool comprobarBase(Sesion& sesion, const QString& ruta, bool& mostroError) {
    mostroError = false;
    CBaseDatos prueba;
    try {
        bool resultado = false;
        if (prueba.Abrir(ruta, sesion.textoAcceso, true, false) == 0) {
            QString texto;
            prueba.Comprobar(texto);
            resultado = true;
        }
        prueba.Cerrar();
        return resultado;
    } catch (const ErrorBase& e) {
        prueba.Cerrar();
        sesion.mensajes->MostrarError(e.descripcion());
        mostroError = true;
        return false;
    }
}

}  // namespace

bool CompruebaBase(Sesion& sesion, const QString& ruta) {
    bool mostro = false;
    return comprobarBase(sesion, ruta, mostro);
}

bool AbrirBases(Sesion& sesion, bool exclusiva, bool manejarErrores) {
    try {
        int n =
            sesion.conexionLocal.Abrir(sesion.RutaLocal(), sesion.textoAcceso, exclusiva, false);
        if (n != 0) {
            throw ErrorBase(n, QStringLiteral("No se pudo abrir %1.").arg(sesion.RutaLocal()));
        }
        n = sesion.conexionSistema.Abrir(sesion.RutaSistema(), sesion.textoAcceso, exclusiva,
                                         false);
        if (n != 0) {
            throw ErrorBase(n, QStringLiteral("No se pudo abrir %1.").arg(sesion.RutaSistema()));
        }
        return true;
    } catch (const ErrorBase& e) {
        if (!manejarErrores) {
            throw;
        }
        sesion.conexionLocal.Cerrar();
        sesion.conexionSistema.Cerrar();
        if (e.numero() == ErroresMotor::AbiertaExclusiva ||
            e.numero() == ErroresMotor::ArchivoEnUso) {
            sesion.mensajes->MostrarInformacion(QStringLiteral(
                "No se pudo iniciar el sistema porque otro usuario está utilizando la base de "
                "datos. Posiblemente el sistema ya esté ejecutándose."));
        } else {
            sesion.mensajes->MostrarInformacion(
                QStringLiteral("No se pudo abrir la base de datos del sistema.") +
                QStringLiteral("\r\n") + QStringLiteral("La aplicación se cerrará."));
        }
        return false;
    }
}

void MigrarColumnas(Sesion& sesion) {
    CBaseDatos& base = sesion.conexionLocal;
    const TablaDef& parcelas = TablaEsquema(QStringLiteral("Parcelas"));
    for (const QString& columna : ColumnasTardias()) {
        CTablaDef actual;
        for (const CTablaDef& t : base.Tablas()) {
            if (t.nombre.compare(QStringLiteral("Parcelas"), Qt::CaseInsensitive) == 0) {
                actual = t;
            }
        }
        if (CFormulario::ExisteCampo(columna, actual)) {
            continue;
        }
        for (const CampoDef& c : parcelas.campos) {
            if (c.nombre == columna) {
                base.IniciarTransaccion();
                try {
                    base.Ejecutar(QStringLiteral("ALTER TABLE Parcelas ADD COLUMN ") +
                                  DefinicionColumna(c, false));
                    base.ConfirmarTransaccion();
                } catch (...) {
                    base.DeshacerTransaccion();
                    throw;
                }
            }
        }
    }
}

bool ComprueboYCreoBase(Sesion& sesion) {
    const QString ruta = sesion.RutaLocal();
    if (QFileInfo::exists(ruta)) {
        sesion.baseNueva = false;
        return true;
    }
    sesion.baseNueva = true;
    QString errorCreacion;
    try {
        CrearBaseLocal(ruta);
    } catch (const ErrorBase& e) {
        // El error de creación no se informa solo: decide la comprobación que sigue.
        errorCreacion = e.descripcion();
    }
    bool mostro = false;
    if (comprobarBase(sesion, ruta, mostro)) {
        return true;
    }
    // Nadie termina la aplicación sin decir por qué: si la comprobación calló, se dice la causa.
    if (!mostro) {
        sesion.mensajes->MostrarError(
            QStringLiteral("No se pudo crear la base de datos %1.").arg(ruta) +
            (errorCreacion.isEmpty() ? QString() : QStringLiteral("\r\n") + errorCreacion));
    }
    QFile::remove(ruta);
    QFile::remove(ruta + QStringLiteral("-journal"));
    return false;
}
