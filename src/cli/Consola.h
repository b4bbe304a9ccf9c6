#pragma once

#include <csignal>

#include "import/ControlImportacion.h"
#include "output/AvanceGeneracion.h"
#include "services/Mensajes.h"

// Servicios de mensajes de la línea de órdenes: lo que la ventana muestra en una caja va a
// la salida de errores.
class MensajesConsola : public CMensajes {
  public:
    void MostrarAdvertencia(const QString& texto) override;
    void MostrarError(const QString& texto) override;
    void MostrarInformacion(const QString& texto) override;
    // Sin nadie que conteste, la respuesta es siempre "No".
    bool Confirmar(const QString& texto, const QString& titulo, bool opcion) override;
};

class CajaConsola : public CajaSistema {
  public:
    void Mostrar(const QString& texto, const QString& titulo, Icono icono) override;
    // Sin nadie que conteste, la respuesta es siempre "No".
    bool Preguntar(const QString& texto, const QString& titulo) override;
};

// Escribe un texto en la salida de errores con los saltos de línea de la consola.
void EscribirError(const QString& texto);

// Desde aquí Ctrl+C ya no termina el proceso: queda anotado para la corrida de importación o de
// generación.
void AtenderInterrupcion();
// Si llegó un Ctrl+C desde AtenderInterrupcion.
bool Interrumpido();

// Generación sin ventana: Ctrl+C la cancela como ESC en la ventana de avance; las etapas no se
// muestran.
class AvanceConsola : public salida::AvanceGeneracion {
  public:
    void Etapa(salida::EtapaGeneracion) override {}
    void Registros(qint64, qint64) override {}
    void ProcesarEventos() override {}
    bool Cancelado() override { return Interrumpido(); }
    bool ConTotal() const override { return false; }
};

// Corrida de importación sin ventana: Ctrl+C hace de ESC.
class ControlConsola : public ControlImportacion {
  public:
    using ControlImportacion::ControlImportacion;

    void mostrarEstado(const QString&) override {}
    void mostrarPanel(const QString&) override {}
    void resultadosCambiados() override {}
    void mostrarProgreso(qint64, qint64, qint64) override {}
    void procesarEventos() override;
    // La causa de una corrida que no se pudo hacer (la base en uso, un archivo ya importado) va
    // también a la salida de errores; los errores de cada línea quedan en los resultados.
    void agregarResultado(const QString& mensaje) override;
    // Los avisos y preguntas de la corrida, por los servicios de consola de la sesión.
    void avisar(const Aviso& aviso) override;
    bool decidir(const Pregunta& pregunta) override;
};
