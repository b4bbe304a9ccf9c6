#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "import/ControlImportacion.h"
#include "support/Entorno.h"

// Control de corrida de prueba: anota estados y paneles y deja intervenir al correr eventos.
class ControlPrueba : public ControlImportacion {
  public:
    using ControlImportacion::ControlImportacion;
    QStringList estados;
    QStringList paneles;
    int eventos = 0;
    bool salirHabilitado = true;
    std::function<void(ControlPrueba&)> alCorrerEventos;
    // Se llama con cada estado nuevo, ya anotado: un punto fijo de cada pasada.
    std::function<void(ControlPrueba&)> alMostrarEstado;
    // Si está, da el archivo que la corrida escribe en lugar del del disco.
    std::function<std::unique_ptr<QIODevice>(const QString&)> crearArchivo;

    void mostrarEstado(const QString& texto) override {
        estados << texto;
        if (alMostrarEstado) {
            alMostrarEstado(*this);
        }
    }
    std::unique_ptr<QIODevice> archivoEscritura(const QString& ruta) override {
        return crearArchivo ? crearArchivo(ruta) : ControlImportacion::archivoEscritura(ruta);
    }
    void mostrarPanel(const QString& texto) override { paneles << texto; }
    void resultadosCambiados() override {}
    void mostrarProgreso(qint64, qint64, qint64) override {}
    void procesarEventos() override {
        ++eventos;
        if (alCorrerEventos) {
            alCorrerEventos(*this);
        }
    }
    void habilitarSalir(bool h) override { salirHabilitado = h; }
    // Como la ventana: lo que la corrida dice o pregunta va a los dobles de la sesión.
    void avisar(const Aviso& aviso) override {
        MostrarAvisos({aviso}, sesion.mensajes, sesion.cajas);
    }
    bool decidir(const Pregunta& pregunta) override {
        return Decidir(PreguntarCon(sesion.mensajes), pregunta);
    }
};

// Una fila del formato de importación de Sistema.mdb.
struct FilaFormato {
    int orden;
    int desde;
    int hasta;
    int longitud;
    QString tipo;
    QString concepto;
    QVariant esindice = {};
    QVariant valorMi = {};
    QVariant valorMa = {};
};

namespace fixtura {

// Entorno arrancado con el lote 1 elegido.
void prepararLote(Entorno& e, qint32 numero = 1);
// Reemplaza el formato de Sistema.mdb de la prueba.
void usarFormato(Entorno& e, const QList<FilaFormato>& filas);
// El formato que se entrega, más filas agregadas al final.
QList<FilaFormato> formatoEntregado();
void agregarIndice(Entorno& e, int lista, const QVariant& valor, const QString& descripcion);

// Una línea de 56 caracteres con el formato entregado.
struct Parcela {
    int planilla = 1, pdo = 55, pda = 12345, parN = 7;
    QString parL = QStringLiteral("A"), subP;
    int circ = 2;
    QString secc = QStringLiteral("B");
    int chaN = 0;
    QString chaL;
    int qtaN = 12;
    QString qtaL;
    int fraN = 0;
    QString fraL;
    int mzaN = 34;
    QString mzaL = QStringLiteral("C");
};
QByteArray linea(const Parcela& p);
// n líneas distintas (planillas y partidas que cambian).
QByteArray lineas(int n, const QByteArray& fin = "\r\n");

QString escribir(const Entorno& e, const QString& nombre, const QByteArray& contenido);
qint64 contar(Entorno& e, const QString& sql);
// true si la base local no tiene ninguna transacción abierta.
bool sinTransaccion(Entorno& e);
QString leer(const QString& ruta);

// Una corrida de importación sobre el lote 1 de un entorno nuevo.
struct Caso {
    Entorno e;
    ControlPrueba c{e.sesion()};
    Caso();
    bool importar(const QByteArray& contenido, const QString& nombre = QStringLiteral("p.txt"));
    qint64 parcelas();
    qint64 enPaso();
    QString incon();
};

}  // namespace fixtura
