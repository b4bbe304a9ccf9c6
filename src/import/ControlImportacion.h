#pragma once

#include <QElapsedTimer>
#include <QIODevice>
#include <QString>

#include "import/Corrida.h"

// Control de una corrida de importación. La lógica (textos de resultado, bloque fechado,
// cancelación) es una sola; la ventana y la línea de órdenes sólo ponen la parte visible.
class ControlImportacion : public Corrida {
  public:
    explicit ControlImportacion(Sesion& sesion);

    const QString& Resultados() const { return resultados_; }
    // Guarda el texto de resultados como texto simple; false si no se pudo (no deja nada a
    // medias) y en error, si se pide, la causa para el usuario.
    bool GuardarResultados(const QString& ruta, QString* error = nullptr) const;
    bool GuardarResultados(QIODevice& destino, QString* error = nullptr) const;
    void agregarResultado(const QString& mensaje) override;
    void vaciarResultados() override;

    // Rutinas de control de la corrida.
    void estadoImportacion(const QString& texto) override;
    void ImportarF(bool exito);
    void mostrarResultado(bool exito);
    void cancelarImportacion();
    // ESC durante una corrida.
    void teclaEscape();

    // Corre las cuatro pasadas sobre la ruta, una tras otra mientras la anterior termine bien
    // (los pasos de "comenzar una corrida" que no son de la ventana). Devuelve true si la
    // importación terminó bien. nombre, si lo hay, es el que ve el usuario cuando la ruta no
    // puede decirlo (un nombre que no es UTF-8, leído por su descriptor).
    bool Importar(const QString& ruta, const QString& nombre = {});
    bool EnCorrida() const { return enCorrida_; }
    bool Exito() const { return exito_; }

    void permitirEventos(bool forzar = false) override;

    // Barra de progreso: el núcleo guarda el valor y lo pasa al mostrar eventos.
    void progresoMinimo(qint64 valor) override;
    void progresoMaximo(qint64 valor) override;
    void progresoValor(qint64 valor) override;

    // Teclado de la ventana durante la corrida (la "vista previa de teclas").
    void capturaTeclado(bool activo) override;
    bool CapturandoTeclado() const { return capturando_; }

    // Parte visible.
    virtual void mostrarEstado(const QString& texto) = 0;  // rótulo de estado
    virtual void mostrarPanel(const QString& texto) = 0;   // primer panel de la barra de estado
    virtual void resultadosCambiados() = 0;
    virtual void mostrarProgreso(qint64 minimo, qint64 maximo, qint64 valor) = 0;
    virtual void procesarEventos() = 0;
    virtual void capturarTeclas(bool activo) { Q_UNUSED(activo); }
    virtual void habilitarSalir(bool habilitado) { Q_UNUSED(habilitado); }
    void punteroEspera(bool espera) override { Q_UNUSED(espera); }
    // Fin de mostrarResultado: se ve "Guardar resultados" y se ocultan estado y progreso.
    virtual void vistaResultados() {}

  private:
    void correrPasadas(const QString& ruta);

    QString resultados_;
    bool enCorrida_ = false;
    bool exito_ = false;
    qint64 minimo_ = 0;
    qint64 maximo_ = 100;
    qint64 valor_ = 0;
    bool capturando_ = false;
    QElapsedTimer reloj_;
};
