package com.quorin.renderer.presentation;

/** A graphic layer of a presentation state: its name, order and recommended grey value. */
public class GraphicLayer {
    public String graphicLayerName;
    public int graphicLayerOrder;
    public int graphicLayerDisplayGrayscaleValue;

    public GraphicLayer() {}

    public GraphicLayer(String graphicLayerName, int graphicLayerOrder, int graphicLayerDisplayGrayscaleValue) {
        this.graphicLayerName = graphicLayerName;
        this.graphicLayerOrder = graphicLayerOrder;
        this.graphicLayerDisplayGrayscaleValue = graphicLayerDisplayGrayscaleValue;
    }

    public String getGraphicLayerName() { return graphicLayerName; }
    public int getGraphicLayerOrder() { return graphicLayerOrder; }
    public int getGraphicLayerDisplayGrayscaleValue() { return graphicLayerDisplayGrayscaleValue; }
    public void setGraphicLayerName(String graphicLayerName) { this.graphicLayerName = graphicLayerName; }
    public void setGraphicLayerOrder(int graphicLayerOrder) { this.graphicLayerOrder = graphicLayerOrder; }
    public void setGraphicLayerDisplayGrayscaleValue(int value) { graphicLayerDisplayGrayscaleValue = value; }

    @Override
    public String toString() {
        return "layer " + graphicLayerName + " " + graphicLayerOrder + " " + graphicLayerDisplayGrayscaleValue;
    }
}
