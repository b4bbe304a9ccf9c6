/*
 * Takes the application from an empty session to open databases with a known taxpayer and user.
 * EjecutarArranque registers the annotators, runs pasosArranque and closes the session's three
 * connections if a step fails. The steps pass data along through Sesion: the command line gives
 * the C.U.I.T., the host database gives the taxpayer's name and number, the server login comes
 * before the local base is created or opened, and the account is read once it is open. Notices for
 * the caller gather in avisos, both those that stop the start and those that only inform.
 */
#include "startup/Arranque.h"

#include <QDir>
#include <QRegularExpression>

#include "data/Anotadores.h"
#include "data/Migracion.h"
#include "data/Sesion.h"
#include "data/configWin.h"
#include "data/general.h"
#include "history/Historial.h"
#include "output/RegistroGeneracion.h"
#include "sheets/Planillas.h"
#include "startup/Ingreso.h"
#include "supervision/Trabajo.h"

const char* const kTituloPrincipal = "Operativo Varesta de Domicilios en la Provincia de Norvana";

// The search uses the command line as it was received, not the digits kept in cuitActual. Only the
// "not found" path closes the connection here: after a match it stays open, and after an exception
// closing it is left to the caller.
bool CargarContribuyente(Sesion& sesion) {
    CBaseDatos& host = sesion.conexionHost;
    int numero = 0;
    QString texto;
    // A result other than 0 means failure, with its number and text in the last two arguments;
    // they become an ErrorBase so that the caller can tell "could not read" from "not found".
    if (host.Abrir(sesion.RutaHost(), sesion.textoAcceso, false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    // La línea de órdenes viene de afuera: va como parámetro, nunca pegada al SQL.
    auto registros = host.AbrirConsulta(QStringLiteral("select * from contribs where cuit=?"),
                                        CBaseDatos::Instantanea, {sesion.lineaComando});
    if (registros->CantidadRegistros() == 0) {
        host.Cerrar();
        return false;
    }
    // Only the first row is used, even if several match.
    registros->MoverPrimero();
    sesion.razonSocial = registros->Valor(QStringLiteral("descrip")).toString();
    sesion.nroContribuyente = registros->Valor(QStringLiteral("nContrib")).toInt();
    return true;
}

void RegistrarAnotadores() {
    // El historial primero: es el orden en que se escribían.
    RegistrarAnotador(historial::AnotadorHistorial());
    RegistrarAnotador(supervision::AnotadorTrabajo());
    RegistrarAnotador(planillas::AnotadorPlanillas());
}

// The pattern is compiled once, on the first call. "20123456789" passes and "20-12345678-9" does
// not, which is why the start checks cuitActual and not the raw command line.
bool CuitValido(const QString& cuit) {
    static const QRegularExpression once(QStringLiteral("^[0-9]{11}$"));
    return once.match(cuit).hasMatch();
}

namespace {

// Lo que se dice cuando no se pueden abrir las bases: la aplicación se cierra, salvo que otro la
// tenga abierta (entonces ya está corriendo).
Aviso avisoAlAbrir(Sesion& sesion, const ErrorBase& e) {
    const QString cierre = QStringLiteral("\r\n") + QStringLiteral("La aplicación se cerrará.");
    if (e.numero() == ErroresMotor::SinConexion || e.numero() == ErroresMotor::CuentaNoValida) {
        return Aviso::DeError(e.descripcion() + cierre);
    }
    if (e.numero() == ErroresMotor::AbiertaExclusiva || e.numero() == ErroresMotor::ArchivoEnUso) {
        return Aviso::DeInformacion(QStringLiteral(
            "No se pudo iniciar el sistema porque otro usuario está utilizando la base de "
            "datos. Posiblemente el sistema ya esté ejecutándose."));
    }
    if (e.numero() == ErroresMotor::Danada) {
        // The mark outlives the failed start: EjecutarArranque closes the connections but leaves
        // the session's fields as they are.
        sesion.baseDanada = true;
        return Aviso::DeError(e.descripcion() + cierre);
    }
    return Aviso::DeInformacion(QStringLiteral("No se pudo abrir la base de datos del sistema.") +
                                cierre);
}

// Returns false at the first step that fails and leaves the closing of connections to
// EjecutarArranque. An ErrorBase from a step ends as a notice; an exception of another type passes
// through to the caller.
bool pasosArranque(Sesion& sesion, const QString& lineaComando, const OpcionesArranque& opciones,
                   Avisos& avisos) {
    auto estado = [&](const QString& texto) {
        // The callback is optional, and calling an empty std::function would throw.
        if (opciones.estado) {
            opciones.estado(texto);
        }
    };
    try {
        if (opciones.verificarRegional) {
            estado(QStringLiteral("Verificando configuración del sistema..."));
            VerificarFormatoNumero(sesion.regional, avisos);
            VerificarFormatoFecha(sesion.regional, avisos);
        }
        estado(QStringLiteral("Realizando mantenimiento del sistema..."));
        migracion::BorrarRestos(sesion);
        estado(QStringLiteral("Cargando contribuyente...."));

        sesion.lineaComando = lineaComando;
        if (sesion.lineaComando.isEmpty()) {
            avisos << Aviso::DeError(QStringLiteral(
                "El ingreso al sistema se debe realizar por medio del módulo Tanux."));
            return false;
        }
        // Derived before the lookup but checked after it, so a command line the host does not know
        // is reported as not located, whatever its number of digits.
        sesion.cuitActual = SoloDigitos(sesion.lineaComando);
        if (!CargarContribuyente(sesion)) {
            avisos << Aviso::DeError(
                QStringLiteral("Imposible localizar los datos del contribuyente ") +
                sesion.lineaComando);
            return false;
        }
        // Cada criterio sobre la base local lleva el C.U.I.T. como número: sin sus 11 dígitos
        // cualquier consulta posterior fallaría lejos de aquí.
        if (!CuitValido(sesion.cuitActual)) {
            avisos << Aviso::DeError(
                QStringLiteral("El C.U.I.T. %1 no es válido: debe tener 11 dígitos.")
                    .arg(sesion.lineaComando));
            return false;
        }
        if (opciones.contribuyenteCargado) {
            opciones.contribuyenteCargado(sesion.razonSocial);
        }

        // Goes before the base is created or opened because it may change the user and password in
        // sesion.servidor. If the user cancels the login, the start ends with no notice.
        if (!IngresarServidor(sesion, avisos)) {
            return false;
        }
        estado(QStringLiteral("Creando base de datos..."));
        ComprueboYCreoBase(sesion);
        // From here on relative paths resolve against the application folder.
        QDir::setCurrent(sesion.carpetaAplicacion);

        estado(QStringLiteral("Inicializando base de datos..."));
        // This inner try gives opening errors their own texts and sets baseDanada; the outer catch
        // would show only the description.
        try {
            AbrirBases(sesion, false);
        } catch (const ErrorBase& e) {
            avisos << avisoAlAbrir(sesion, e);
            return false;
        }
        if (!sesion.baseNueva) {
            MigrarColumnas(sesion);
        }
        // Needs conexionLocal already open. It goes before the recovery of generations so that a
        // server user without a role is turned away before that work starts.
        if (!TomarCuenta(sesion, avisos)) {
            return false;
        }
        // Lo que dejó una generación cortada se resuelve ya; el paquete de una que se confirmó
        // sin llegar a avisarlo se nombra.
        const salida::Restos restos =
            salida::RecuperarGeneraciones(sesion.conexionLocal, sesion.equipo);
        for (const QString& paquete : restos.completados) {
            avisos << Aviso::DeInformacion(
                QStringLiteral("Una generación anterior se cortó después de marcar sus parcelas; "
                               "su paquete a transmitir es: ") +
                paquete);
        }
        for (const QString& aviso : restos.ajenos) {
            avisos << Aviso::DeInformacion(aviso);
        }
        estado(QStringLiteral("Cargando aplicación..."));
        return true;
    } catch (const ErrorBase& e) {
        avisos << Aviso::DeError(e.descripcion());
        return false;
    }
}

}  // namespace

// On success nothing is closed here, and the connections are left to the application.
bool EjecutarArranque(Sesion& sesion, const QString& lineaComando, const OpcionesArranque& opciones,
                      Avisos& avisos) {
    RegistrarAnotadores();
    if (pasosArranque(sesion, lineaComando, opciones, avisos)) {
        return true;
    }
    // La aplicación no sigue con datos a medias: se cierra todo lo que se haya abierto.
    sesion.conexionLocal.Cerrar();
    // The three are closed whatever step failed, so Cerrar also reaches connections that were
    // never opened or that CargarContribuyente has already closed.
    sesion.conexionSistema.Cerrar();
    sesion.conexionHost.Cerrar();
    return false;
}
