#pragma once

#include <QElapsedTimer>
#include <QString>

#include "services/Mensajes.h"

class Sesion;

// Control de una corrida de importación. La lógica (textos de resultado, bloque fechado,
// cancelación) es una sola; la ventana y la línea de órdenes sólo ponen la parte visible.
class ControlImportacion {
  public:
    explicit ControlImportacion(Sesion& sesion);
    virtual ~ControlImportacion() = default;
    ControlImportacion(const ControlImportacion&) = delete;
    ControlImportacion& operator=(const ControlImportacion&) = delete;

    Sesion& sesion;

    // Variables de la corrida.
    bool cancelar = false;         // pedido de cancelación (ESC)
    qint32 lineasLeidas = 0;       // lo fija la pasada de carga y otra vez la de importación
    qint32 filasAgregadas = 0;     // filas puestas en la tabla de paso
    qint64 cantidadInformada = 0;  // la que muestra el resultado
    QString archivo;               // nombre completo del archivo elegido
    // Cada cuánto se dejan correr los eventos durante un recorrido (milisegundos).
    int intervaloEventos = 5;

    const QString& Resultados() const { return resultados_; }
    // Guarda el texto de resultados como texto simple; false si no se pudo (no deja nada a medias).
    bool GuardarResultados(const QString& ruta) const;
    // Agrega un mensaje y un salto de línea al texto de resultados.
    void agregarResultado(const QString& mensaje);
    void vaciarResultados();

    // Rutinas de control que llaman las pasadas.
    void estadoImportacion(const QString& texto);
    void ImportarF(bool exito);
    void mostrarResultado(bool exito);
    void cancelarImportacion();
    // ESC durante una corrida.
    void teclaEscape();

    // Corre las cuatro pasadas sobre la ruta (los pasos de "comenzar una corrida" que no
    // son de la ventana). Devuelve true si la importación terminó bien.
    bool Importar(const QString& ruta);
    bool EnCorrida() const { return enCorrida_; }
    bool Exito() const { return exito_; }

    // Deja correr los eventos pendientes, a lo sumo cada intervaloEventos milisegundos.
    void permitirEventos(bool forzar = false);

    // Barra de progreso: el núcleo guarda el valor y lo pasa al mostrar eventos.
    void progresoMinimo(qint64 valor);
    void progresoMaximo(qint64 valor);
    void progresoValor(qint64 valor);

    // Caja simple del sistema ("Aviso", "Proceso cancelado"...). Por omisión, la de la sesión.
    virtual void caja(const QString& texto, const QString& titulo, CajaSistema::Icono icono);

    // Teclado de la ventana durante la corrida (la "vista previa de teclas").
    void capturaTeclado(bool activo);
    bool CapturandoTeclado() const { return capturando_; }

    // Parte visible.
    virtual void mostrarEstado(const QString& texto) = 0;  // rótulo de estado
    virtual void mostrarPanel(const QString& texto) = 0;   // primer panel de la barra de estado
    virtual void resultadosCambiados() = 0;
    virtual void mostrarProgreso(qint64 minimo, qint64 maximo, qint64 valor) = 0;
    virtual void procesarEventos() = 0;
    virtual void capturarTeclas(bool activo) { Q_UNUSED(activo); }
    virtual void habilitarSalir(bool habilitado) { Q_UNUSED(habilitado); }
    virtual void punteroEspera(bool espera) { Q_UNUSED(espera); }
    // Fin de mostrarResultado: se ve "Guardar resultados" y se ocultan estado y progreso.
    virtual void vistaResultados() {}

  private:
    QString resultados_;
    bool enCorrida_ = false;
    bool exito_ = false;
    qint64 minimo_ = 0;
    qint64 maximo_ = 100;
    qint64 valor_ = 0;
    bool capturando_ = false;
    QElapsedTimer reloj_;
};
